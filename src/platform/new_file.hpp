#pragma once
// Creating a file or a folder only where nothing exists yet, and giving a file a new name only
// where nothing exists yet, so that a name proposed after a check never replaces an entry that
// appeared meanwhile.
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ravo {

struct NewFileOptions {
  // Windows only: marked hidden (a leading dot hides nothing there).
  bool hidden = false;
};

// Opens a new file at `path` for reading and writing (mode 0644 less the umask). Null, with `ec`
// set, when an entry exists there (std::errc::file_exists) or the file cannot be made. Names are
// passed to the system as they are, Unicode included.
std::FILE* createNewFile(const std::filesystem::path& path, std::error_code& ec,
                         NewFileOptions options = {});

// Makes the folder `path` in its existing parent (mode 0777 less the umask), with paths of any
// length. std::errc::file_exists when an entry of any kind is there, a link included.
std::error_code createNewFolder(const std::filesystem::path& path);

// Renames `from` to `to` unless an entry exists at `to` (then std::errc::file_exists and nothing
// changes). Where the file system offers no atomic way (no exclusive rename, no hard links, as
// on exFAT), the last step checks and then renames: it is exclusive only among callers that
// hold one lock around it. On Windows the new name is no longer hidden.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The steps renameNoReplace tries in this order, each callable on its own.
enum class NoReplaceMethod { exclusiveRename, linkThenUnlink, checkThenRename };
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                NoReplaceMethod method);

}  // namespace ravo
