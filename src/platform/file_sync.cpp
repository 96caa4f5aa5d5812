/*
 * Adds durability, positioning and truncation to C streams. Written data passes two stages: fflush
 * moves it from the stream's buffer to the system, and flushWritten moves it from there to the
 * disk; flushToDisk does both in that order. The caller owns the stream, which none of these
 * functions closes.
 */
#include "platform/file_sync.hpp"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/last_error.hpp"
#include "platform/long_path.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ravo {
namespace {

std::error_code lastErrno() {
  return {errno, std::generic_category()};
}

}  // namespace

std::FILE* openForUpdate(const std::filesystem::path& path, std::error_code& ec) {
#ifdef _WIN32
  std::FILE* file = ::_wfopen(extendedPath(path).c_str(), L"r+b");
#else
  std::FILE* file = std::fopen(path.c_str(), "r+b");
#endif
  ec = file ? std::error_code{} : lastErrno();
  return file;
}

std::error_code flushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return lastErrno();
  return flushWritten(file);
}

std::error_code flushWritten(std::FILE* file) {
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (!::FlushFileBuffers(handle)) return lastError();
#else
  // fdatasync skips metadata that reading the data back does not need, such as the modification
  // time.
  if (::fdatasync(::fileno(file)) != 0) return lastErrno();
#endif
  return {};
}

std::uint64_t filePosition(std::FILE* file) {
#ifdef _WIN32
  const __int64 at = ::_ftelli64(file);
#else
  const off_t at = ::ftello(file);
#endif
  // A failed query gives -1, which would turn into a huge unsigned number; it becomes 0 instead.
  return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

void releaseCached([[maybe_unused]] std::FILE* file, [[maybe_unused]] std::uint64_t size) {
#ifndef _WIN32
  // Only a hint: what it cannot drop stays cached.
  if (size > 0) ::posix_fadvise(::fileno(file), 0, static_cast<off_t>(size), POSIX_FADV_DONTNEED);
#endif
  // Windows has no such hint for a range of a cached file; its cache manager trims on its own.
}

std::error_code truncateTo(std::FILE* file, std::uint64_t size) {
  // Bytes still in the stream's buffer must go out before the cut: written later, they could make
  // the file longer again.
  if (std::fflush(file) != 0) return lastErrno();
#ifdef _WIN32
  if (::_chsize_s(::_fileno(file), static_cast<__int64>(size)) != 0) return lastErrno();
#else
  if (::ftruncate(::fileno(file), static_cast<off_t>(size)) != 0) return lastErrno();
#endif
  return {};
}

}  // namespace ravo
