#pragma once
// The program's own files: replaced whole so that a crash or a full disk never leaves a torn one,
// read with patience for a scanner that holds them, kept aside when they cannot be understood,
// and the folders they live in.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ravo {

// Writes `bytes` to `path` + ".tmp" with exactly `mode` (POSIX; Windows has no modes), flushes it
// to the disk and renames it over `path`, then flushes the folder. A crash leaves either the old
// file or the new one, complete. On failure the temporary file is removed and `path` untouched.
std::error_code replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode);

struct WholeFile {
  enum class State { missing, read, unreadable };
  State state = State::missing;
  std::string bytes;      // when read
  std::error_code error;  // when unreadable
};

// Reads all of `path`. A file that exists but cannot be opened or read (another program holds
// it) is tried again for `patience` before it counts as unreadable.
WholeFile readWholeFile(const std::filesystem::path& path, std::chrono::milliseconds patience);

// Keeps `path` as "<name>.bad-<yyyyMMdd-HHmmss>" of local time `when` in its folder, moved or
// copied, and removes older kept copies beyond the `keep` newest. The kept copy's path; empty,
// with `ec` set, when it could not be made.
enum class KeepAside { move, copy };
std::filesystem::path keepAside(const std::filesystem::path& path, KeepAside how, std::time_t when,
                                int keep, std::error_code& ec);

// Creates `folder` with any missing parents; each folder it creates gets mode 0755.
std::error_code createFolders(const std::filesystem::path& folder);

}  // namespace ravo
