#include "platform/new_file.hpp"

#include "platform/last_error.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/long_path.hpp"
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ravo {
namespace {

const std::error_code kExists = std::make_error_code(std::errc::file_exists);

#ifdef _WIN32

// Windows has two codes for a name that is taken; callers compare with one.
std::error_code creationError() {
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return kExists;
  return {static_cast<int>(error), std::system_category()};
}

#else

std::error_code creationError() {
  return lastError();
}

// The errors with which a file system says it does not offer an operation at all.
bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EPERM;
}

#endif

}  // namespace

std::FILE* createNewFile(const std::filesystem::path& path, std::error_code& ec,
                         NewFileOptions options) {
#ifdef _WIN32
  const DWORD attributes = options.hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  HANDLE h = ::CreateFileW(extendedPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ, nullptr, CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = creationError();
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(h);
    ec = std::make_error_code(std::errc::bad_file_descriptor);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "w+b");
  if (!file) {
    ::_close(fd);
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return file;
#else
  (void)options;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    ec = creationError();
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (!file) {
    ec = creationError();
    ::close(fd);
  }
  return file;
#endif
}

std::error_code createNewFolder(const std::filesystem::path& path) {
#ifdef _WIN32
  if (::CreateDirectoryW(extendedPath(path).c_str(), nullptr)) return {};
#else
  if (::mkdir(path.c_str(), 0777) == 0) return {};
#endif
  return creationError();
}

std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                NoReplaceMethod method) {
#ifdef _WIN32
  // MoveFileExW without MOVEFILE_REPLACE_EXISTING is already exclusive.
  (void)method;
  const std::filesystem::path target = extendedPath(to);
  if (!::MoveFileExW(extendedPath(from).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return creationError();
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
    ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
  return {};
#else
  switch (method) {
    case NoReplaceMethod::exclusiveRename:
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return creationError();
      return {};
    case NoReplaceMethod::linkThenUnlink:
      if (::link(from.c_str(), to.c_str()) != 0) return creationError();
      // The file now has its new name; a temporary name left behind is only a second link.
      ::unlink(from.c_str());
      return {};
    case NoReplaceMethod::checkThenRename: {
      std::error_code ec;
      const auto status = std::filesystem::symlink_status(to, ec);
      if (std::filesystem::exists(status)) return kExists;
      if (ec && ec != std::errc::no_such_file_or_directory) return ec;
      if (::rename(from.c_str(), to.c_str()) != 0) return creationError();
      return {};
    }
  }
  return std::make_error_code(std::errc::invalid_argument);
#endif
}

std::error_code renameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
#ifndef _WIN32
  for (auto method : {NoReplaceMethod::exclusiveRename, NoReplaceMethod::linkThenUnlink}) {
    const std::error_code ec = renameNoReplace(from, to, method);
    if (!ec || ec == kExists || !unsupported(ec.value())) return ec;
  }
#endif
  return renameNoReplace(from, to, NoReplaceMethod::checkThenRename);
}

}  // namespace ravo
