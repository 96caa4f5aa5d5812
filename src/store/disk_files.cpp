#include "store/disk_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ravo {
namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

std::error_code writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code writeAndFlush(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return lastError();
  // A temporary file left by an older run keeps its mode through O_TRUNC.
  std::error_code ec;
  if (::fchmod(fd, 0600) != 0) ec = lastError();
  if (!ec) ec = writeAll(fd, bytes);
  // Without the flush, a crash soon after the rename can leave an empty file under the old name.
  if (!ec && ::fsync(fd) != 0) ec = lastError();
  if (::close(fd) != 0 && !ec) ec = lastError();
  return ec;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void flushFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code writeFileReplacing(const std::filesystem::path& path,
                                   const std::filesystem::path& tempPath, std::string_view bytes) {
  std::error_code ec = writeAndFlush(tempPath, bytes);
  if (!ec && ::rename(tempPath.c_str(), path.c_str()) != 0) ec = lastError();
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tempPath, ignored);
    return ec;
  }
  flushFolder(path.parent_path());
  return {};
}

std::error_code createFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return {};
  if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
    if (auto parentError = createFolders(parent)) return parentError;
  }
  if (!std::filesystem::create_directory(folder, ec)) return ec;
  // create_directory asks for 0777 less the umask; the program's folders are 0755 less the umask.
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove, ec);
  return {};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ravo
