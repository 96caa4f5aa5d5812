#include "platform/durable_file.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ravo {
namespace {

#ifdef _WIN32

std::error_code lastError() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::error_code writeSynced(const std::filesystem::path& file, std::string_view bytes) {
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  std::error_code ec;
  while (!ec && !bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) ec = lastError();
    bytes.remove_prefix(written);
  }
  if (!ec && !::FlushFileBuffers(h)) ec = lastError();
  if (!::CloseHandle(h) && !ec) ec = lastError();
  return ec;
}

std::error_code moveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return lastError();
  return {};
}

void syncFolder(const std::filesystem::path&) {}  // MOVEFILE_WRITE_THROUGH already made it durable

#else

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
  // The creation mode passes through the umask, and a file left by a crash keeps its old mode.
  std::error_code ec = ::fchmod(fd, mode) == 0 ? std::error_code{} : lastError();
  if (!ec) ec = writeAll(fd, bytes);
  // Without the flush, a power cut soon after the rename can leave an empty file.
  if (!ec && ::fsync(fd) != 0) ec = lastError();
  if (::close(fd) != 0 && !ec) ec = lastError();
  return ec;
}

std::error_code moveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : lastError();
}

// Makes the rename itself durable; a folder that cannot be synced costs only that.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#endif

}  // namespace

std::error_code replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                                   std::filesystem::perms mode) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
#ifdef _WIN32
  (void)mode;
  std::error_code ec = writeSynced(temporary, bytes);
#else
  std::error_code ec = writeSynced(temporary, bytes, static_cast<mode_t>(mode));
#endif
  if (!ec) ec = moveOver(temporary, path);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return ec;
  }
  syncFolder(path.parent_path());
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

}  // namespace ravo
