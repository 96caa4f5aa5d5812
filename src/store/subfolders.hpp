#pragma once
// Folders that arrive with their files: the folder part of a relative path cleaned level by
// level, and the folders made for it inside a destination folder, entered without following
// links, so that no name a client sends reaches outside the destination.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ravo {

inline constexpr std::size_t kMaxFolderLevels = 32;
inline constexpr std::size_t kMaxFolderBytes = 1024;

// The folder levels of `relpath` ("Tatil/gün 1/IMG_1.jpg": "Tatil", "gün 1"). Its last level
// names the file and is left out (the file's own name decides that one); "\" separates as "/"
// does; empty, "." and ".." levels and a leading drive ("C:") are dropped; each level is cleaned
// as a file name is. nullopt when more than kMaxFolderLevels levels or kMaxFolderBytes bytes
// (with the "/" between them) remain.
std::optional<std::vector<std::string>> folderLevels(std::string_view relpath);

// The levels joined with "/": the "rel" of an item.
std::string joinLevels(const std::vector<std::string>& levels);

// Makes a new folder in `destination` named `name` or, when that exists (as anything), the next
// free "name (n)"; `chosen` is the name made.
std::error_code makeUniqueFolder(const std::filesystem::path& destination, std::string_view name,
                                 std::string& chosen);

// Makes or enters destination/rel one level at a time ("rel" as joinLevels gives it). A level
// that exists as a link (a reparse point on Windows) or as something other than a folder is
// never entered: std::errc::not_a_directory. On success `folder` is the innermost folder.
std::error_code enterFolders(const std::filesystem::path& destination, std::string_view rel,
                             std::filesystem::path& folder);

// enterFolders, then moveToUniqueName into the innermost folder; no folder is removed in between.
std::error_code moveIntoFolders(const std::filesystem::path& temporary,
                                const std::filesystem::path& destination, std::string_view rel,
                                std::string_view name, std::filesystem::path& final);

// After a file of `folder` (destination/rel) went away, or none arrived there: removes the
// folders of `rel` that are left empty, innermost first, never the destination.
void removeEmptyFolders(std::filesystem::path folder, std::string_view rel);

}  // namespace ravo
