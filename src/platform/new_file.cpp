#include "platform/new_file.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ravo {

std::FILE* createNewFile(const std::filesystem::path& path, std::error_code& ec) {
#ifdef _WIN32
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    ec = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
             ? std::make_error_code(std::errc::file_exists)
             : std::error_code(static_cast<int>(error), std::system_category());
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
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    ec = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (!file) {
    ec = std::error_code(errno, std::generic_category());
    ::close(fd);
  }
  return file;
#endif
}

}  // namespace ravo
