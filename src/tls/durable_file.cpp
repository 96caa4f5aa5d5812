#include "tls/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ravo::tls {
namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

std::error_code writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code writeSynced(const std::filesystem::path& file, std::string_view bytes,
                            mode_t mode) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return lastError();
  // The creation mode passes through the umask; the file must end up with exactly `mode`.
  std::error_code ec = ::fchmod(fd, mode) == 0 ? std::error_code{} : lastError();
  if (!ec) ec = writeAll(fd, bytes);
  if (!ec && ::fsync(fd) != 0) ec = lastError();
  if (::close(fd) != 0 && !ec) ec = lastError();
  return ec;
}

// Makes the rename itself durable; a folder that cannot be opened or synced leaves only that.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::error_code ec = writeSynced(temporary, bytes, static_cast<mode_t>(mode));
  if (!ec && ::rename(temporary.c_str(), path.c_str()) != 0) ec = lastError();
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return ec;
  }
  syncFolder(path.parent_path());
  return {};
}

}  // namespace ravo::tls
