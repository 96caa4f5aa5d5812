#pragma once
// Asking what is at a path, listing a folder and removing a file or an empty folder, with paths
// of any length: MinGW's std::filesystem asks through the C runtime (_wstat, _wopendir), which
// stops at MAX_PATH and refuses the extended form of long paths.
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ravo {

enum class EntryType { missing, file, folder, link, other };

struct EntryInfo {
  EntryType type = EntryType::missing;
  // A file's size; a link's own size (POSIX: the length of its target; Windows: what the
  // reparse point reports).
  std::uint64_t size = 0;
  // When a file's content last changed; 0 for the other types.
  std::int64_t modifiedUnixSeconds = 0;
};

// What is at `path`. With `followLinks` a link reports what it points to; without, a symbolic
// link and, on Windows, any reparse point (junctions, mount points) is a link, not a folder to
// enter. `ec` is set when the system cannot tell (missing is no error).
EntryInfo entryInfo(const std::filesystem::path& path, bool followLinks, std::error_code& ec);

// The entries of `folder`, without "." and "..", in no particular order.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder,
                                                 std::error_code& ec);

// Removes the file (or link) at `path`; nothing there is no error.
std::error_code removeFile(const std::filesystem::path& path);

// Removes the folder at `path` if it holds nothing (an error, and nothing changes, when it holds
// anything). Windows: a junction or folder link given here is removed as the link only.
std::error_code removeEmptyFolder(const std::filesystem::path& path);

}  // namespace ravo
