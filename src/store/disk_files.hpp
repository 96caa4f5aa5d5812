#pragma once
// Writing the program's own files so that a crash or a full disk never leaves a half-written one,
// creating folders, and moving between UTF-8 strings and paths.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ravo {

// Writes `bytes` to `tempPath` (created or truncated, mode 0600), flushes it to the disk and
// renames it over `path`. On failure the previous `path` is untouched and the temporary file is
// removed.
std::error_code writeFileReplacing(const std::filesystem::path& path,
                                   const std::filesystem::path& tempPath, std::string_view bytes);

// Creates `folder` with any missing parents; each folder it creates gets mode 0755.
std::error_code createFolders(const std::filesystem::path& folder);

// Paths hold UTF-8 text in the records (Config.SaveDir, Item.Path) on every system.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace ravo
