#pragma once
// The program's own files: replaced whole so that a crash or a full disk never leaves a torn one,
// and the folders they live in.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ravo {

// Writes `bytes` to `path` + ".tmp" with exactly `mode` (POSIX; Windows has no modes), flushes it
// to the disk and renames it over `path`, then flushes the folder. A crash leaves either the old
// file or the new one, complete. On failure the temporary file is removed and `path` untouched.
std::error_code replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode);

// Creates `folder` with any missing parents; each folder it creates gets mode 0755.
std::error_code createFolders(const std::filesystem::path& folder);

}  // namespace ravo
