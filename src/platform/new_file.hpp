#pragma once
// Creating a file only where nothing exists yet, atomically, so that a name proposed after a
// check never replaces an entry that appeared meanwhile.
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ravo {

// Opens a new file at `path` for reading and writing (mode 0644 less the umask). Null, with `ec`
// set, when an entry exists there (std::errc::file_exists) or the file cannot be made. Names are
// passed to the system as they are, Unicode included.
std::FILE* createNewFile(const std::filesystem::path& path, std::error_code& ec);

}  // namespace ravo
