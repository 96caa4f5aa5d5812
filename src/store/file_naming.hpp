#pragma once
// Where transferred files land and how their names are made safe and unique.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravo {

// The program's own files in the save folders begin with this; no received file's name does.
inline constexpr std::string_view kOwnFilePrefix = ".ravo-";
// Files still being received are named this prefix and a random token (see part_file.hpp).
inline constexpr std::string_view kPartPrefix = ".ravo-part-";

// saveDir/"Gelenler" for exactly "pc", saveDir/"Giden" for anything else. Creates nothing.
std::filesystem::path dirFor(const std::filesystem::path& saveDir, std::string_view to);

// The last path element of `name`, made safe ("dosya" when nothing usable is left): valid UTF-8
// without control characters or direction marks, no trailing dots or blanks, no device name of
// Windows and no name of the program's own files, at most 243 bytes with its extension kept.
std::string safeFileName(std::string_view name);

// folder/name, or folder/"stem (n).ext" with the smallest n >= 2 for which nothing exists yet.
// Only proposes: the caller creates the file exclusively and asks again on a clash.
std::filesystem::path uniquePath(const std::filesystem::path& folder, std::string_view name);

// How many clashes a caller of uniquePath takes before it gives up.
inline constexpr int kNameAttempts = 100;

}  // namespace ravo
