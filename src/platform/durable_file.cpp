#include "platform/durable_file.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/file_entry.hpp"
#include "platform/last_error.hpp"
#include "platform/local_time.hpp"
#include "platform/long_path.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"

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

std::error_code writeSynced(const std::filesystem::path& file, std::string_view bytes) {
  HANDLE h = ::CreateFileW(extendedPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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

// A virus scanner or an indexer may hold the old file open for a moment: try again every 50 ms
// for up to 2 seconds before giving up.
std::error_code moveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr auto kPause = std::chrono::milliseconds(50);
  constexpr int kTries = 2000 / 50;
  const std::filesystem::path source = extendedPath(from);
  const std::filesystem::path target = extendedPath(to);
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    const DWORD error = ::GetLastError();
    if (attempt == kTries || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED))
      return {static_cast<int>(error), std::system_category()};
    std::this_thread::sleep_for(kPause);
  }
}

void syncFolder(const std::filesystem::path&) {}  // MOVEFILE_WRITE_THROUGH already made it durable

// An existing folder there counts as made.
std::error_code makeFolder(const std::filesystem::path& folder) {
  if (::CreateDirectoryW(extendedPath(folder).c_str(), nullptr)) return {};
  const std::error_code ec = lastError();
  std::error_code ignored;
  if (entryInfo(folder, true, ignored).type == EntryType::folder) return {};
  return ec;
}

#else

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

std::error_code makeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::create_directory(folder, ec)) return ec;
  // create_directory asks for 0777 less the umask; the program's folders are 0755 less the umask.
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::group_write | perms::others_write,
                               std::filesystem::perm_options::remove, ec);
  return {};
}

#endif

std::error_code readAll(const std::filesystem::path& path, std::string& bytes) {
#ifdef _WIN32
  std::FILE* file = ::_wfopen(extendedPath(path).c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (!file) return {errno, std::generic_category()};
  char chunk[64 * 1024];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  const std::error_code ec =
      std::ferror(file) ? std::error_code(errno, std::generic_category()) : std::error_code{};
  std::fclose(file);
  return ec;
}

// Orders kept copies by their stamp, then by the number that separates copies of one second.
std::pair<std::string, int> keptOrder(const std::string& name, std::size_t prefixLength) {
  constexpr std::size_t kStamp = 15;  // yyyyMMdd-HHmmss
  const std::string stamp = name.substr(prefixLength, kStamp);
  const std::string rest = name.substr(std::min(name.size(), prefixLength + kStamp));
  return {stamp, rest.size() > 1 ? std::atoi(rest.c_str() + 1) : 1};
}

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
    removeFile(temporary);
    return ec;
  }
  syncFolder(path.parent_path());
  return {};
}

WholeFile readWholeFile(const std::filesystem::path& path, std::chrono::milliseconds patience) {
  constexpr auto kPause = std::chrono::milliseconds(100);
  const auto end = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::error_code ec;
    if (entryInfo(path, true, ec).type == EntryType::missing && !ec) return WholeFile{};
    WholeFile out{WholeFile::State::read, {}, readAll(path, out.bytes)};
    if (!out.error) return out;
    out.state = WholeFile::State::unreadable;
    if (std::chrono::steady_clock::now() >= end) return out;
    std::this_thread::sleep_for(kPause);
  }
}

std::filesystem::path keepAside(const std::filesystem::path& path, KeepAside how, std::time_t when,
                                int keep, std::error_code& ec) {
  const std::tm t = localTime(when);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string prefix = utf8FromPath(path.filename()) + ".bad-";
  const std::filesystem::path folder = path.parent_path();
  std::vector<std::string> keptNames;
  std::error_code listError;
  for (const std::filesystem::path& entry : folderEntries(folder, listError)) {
    std::string name = utf8FromPath(entry.filename());
    if (name.starts_with(prefix)) keptNames.push_back(std::move(name));
  }
  // A later copy of the same second gets a higher number, so that it sorts as the newer one.
  int n = 1;
  for (const auto& name : keptNames) {
    const auto order = keptOrder(name, prefix.size());
    if (order.first == stamp) n = std::max(n, order.second + 1);
  }
  std::filesystem::path kept;
  for (int attempts = 0; attempts < 100; ++attempts, ++n) {
    std::string name = prefix + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    kept = folder / pathFromUtf8(name);
    if (how == KeepAside::move) {
      ec = renameNoReplace(path, kept);
    } else {
      std::filesystem::copy_file(path, kept, ec);
    }
    if (ec != std::errc::file_exists) break;
  }
  if (ec) return {};

  keptNames.push_back(utf8FromPath(kept.filename()));
  std::sort(keptNames.begin(), keptNames.end(), [&](const auto& a, const auto& b) {
    return keptOrder(a, prefix.size()) > keptOrder(b, prefix.size());
  });
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 1)); i < keptNames.size(); ++i)
    removeFile(folder / pathFromUtf8(keptNames[i]));
  return kept;
}

std::error_code createFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || entryInfo(folder, true, ec).type == EntryType::folder) return {};
  if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
    if (auto parentError = createFolders(parent)) return parentError;
  }
  return makeFolder(folder);
}

}  // namespace ravo
