#pragma once
// Whole-file replacement that a crash cannot tear.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ravo::tls {

// Writes `bytes` to `path` + ".tmp" with exactly `mode`, flushes it to the disk and renames it over
// `path`; a crash or a full disk leaves either the previous file or the new one, complete. On
// failure the temporary file is removed and `path` is untouched.
std::error_code replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode);

}  // namespace ravo::tls
