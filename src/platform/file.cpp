/*
 * Opens a file and reads it by absolute offset, once over Win32 handles and once over POSIX
 * descriptors. Both keep the system's handle in handle_, where -1 means nothing is open; open()
 * and move assignment first close what was held, and the destructor closes the rest. status() and
 * readAt() hand handle_ to the system unchecked, so they need a successful open() before them.
 * Every read names its own offset, so no call depends on where an earlier one ended.
 */
#include "platform/file.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_time.hpp"
#include "platform/long_path.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <utility>

namespace ravo {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  // Without this check, moving an object onto itself would close its file and leave it at -1.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  close();
}

bool ReadOnlyFile::isOpen() const {
  return handle_ != -1;
}

#ifdef _WIN32

std::error_code ReadOnlyFile::open(const std::filesystem::path& path) {
  close();
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, which status() can then
  // report as one. The share flags let others write, rename or delete the file meanwhile.
  HANDLE h = ::CreateFileW(extendedPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return {static_cast<int>(::GetLastError()), std::system_category()};
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return {};
}

void ReadOnlyFile::close() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::error_code ReadOnlyFile::status(FileStatus& out) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info))
    return {static_cast<int>(::GetLastError()), std::system_category()};
  // The halves form one 64-bit size: high 1 and low 5 give 4294967301.
  out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.modifiedUnixSeconds = unixSecondsOfFileTime(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime);
  out.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {};
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::span<char> buffer,
                                 std::error_code& ec) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a larger buffer comes back
  // partly filled.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data(), want, &got, &at)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF) return 0;
    ec = {static_cast<int>(err), std::system_category()};
    return 0;
  }
  ec.clear();
  return got;
}

#else

std::error_code ReadOnlyFile::open(const std::filesystem::path& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  handle_ = fd;
  return {};
}

void ReadOnlyFile::close() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::error_code ReadOnlyFile::status(FileStatus& out) const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return {errno, std::generic_category()};
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.modifiedUnixSeconds = st.st_mtime;
  out.isDirectory = S_ISDIR(st.st_mode);
  return {};
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::span<char> buffer,
                                 std::error_code& ec) const {
  for (;;) {
    ssize_t got = ::pread(static_cast<int>(handle_), buffer.data(), buffer.size(),
                          static_cast<off_t>(offset));
    if (got >= 0) {
      ec.clear();
      return static_cast<std::size_t>(got);
    }
    // A signal that interrupts the read before any data arrived is no failure: the same read is
    // tried again.
    if (errno != EINTR) {
      ec = {errno, std::generic_category()};
      return 0;
    }
  }
}

#endif

}  // namespace ravo
