/*
 * Answers what is at a path, lists folders and removes entries, through the wide Win32 calls on
 * Windows and mostly std::filesystem elsewhere. No state is kept between calls; each looks the
 * path up afresh. To entryInfo and removeFile a missing entry is an ordinary result with no error,
 * while folderEntries and removeEmptyFolder report it through their error code.
 */
#include "platform/file_entry.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_time.hpp"
#include "platform/last_error.hpp"
#include "platform/long_path.hpp"
#else
#include <unistd.h>

#include <cerrno>
#include <chrono>
#endif

namespace ravo {

#ifdef _WIN32

namespace {

// Windows tells a missing last name from a missing folder on the way to it; both mean that nothing
// is there.
bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::int64_t unixSeconds(const FILETIME& time) {
  return unixSecondsOfFileTime(time.dwHighDateTime, time.dwLowDateTime);
}

}  // namespace

EntryInfo entryInfo(const std::filesystem::path& path, bool followLinks, std::error_code& ec) {
  ec.clear();
  const std::filesystem::path system = extendedPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(system.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = ::GetLastError();
    if (!isMissing(error)) ec = {static_cast<int>(error), std::system_category()};
    return {};
  }
  const auto sizeOf = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  EntryInfo info;
  info.size = sizeOf(data.nFileSizeHigh, data.nFileSizeLow);
  const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  // Without a reparse point the attributes already describe the entry itself, so no handle has to
  // be opened.
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    info.type = folder ? EntryType::folder : EntryType::file;
    if (!folder) info.modifiedUnixSeconds = unixSeconds(data.ftLastWriteTime);
    return info;
  }
  if (!followLinks) {
    info.type = EntryType::link;
    return info;
  }
  // The attributes are the link's own: open what it points to for the target's.
  HANDLE h =
      ::CreateFileW(system.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A link whose target is gone ends here and counts as missing, with ec left clear.
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (!isMissing(error)) ec = {static_cast<int>(error), std::system_category()};
    return {};
  }
  BY_HANDLE_FILE_INFORMATION target;
  if (::GetFileInformationByHandle(h, &target)) {
    info.size = sizeOf(target.nFileSizeHigh, target.nFileSizeLow);
    info.type =
        target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryType::folder : EntryType::file;
    if (info.type == EntryType::file)
      info.modifiedUnixSeconds = unixSeconds(target.ftLastWriteTime);
  } else {
    // Taken before CloseHandle, which could replace the thread's last error. The reset then drops
    // the link's own size, stored above, so that a failure returns only defaults.
    ec = lastError();
    info = {};
  }
  ::CloseHandle(h);
  return info;
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder,
                                                 std::error_code& ec) {
  ec.clear();
  std::vector<std::filesystem::path> entries;
  // Only the search pattern takes the extended form; the entries are built from `folder` as the
  // caller gave it.
  const std::filesystem::path pattern = extendedPath(folder / L"*");
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    ec = lastError();
    return entries;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(folder / name);
  } while (::FindNextFileW(h, &found));
  // FindNextFileW returns false both at the end and on failure, so the error code decides, read
  // before FindClose can change it. After a real failure the entries found so far are still
  // returned.
  const DWORD error = ::GetLastError();
  ::FindClose(h);
  if (error != ERROR_NO_MORE_FILES) ec = {static_cast<int>(error), std::system_category()};
  return entries;
}

std::error_code removeFile(const std::filesystem::path& path) {
  if (::DeleteFileW(extendedPath(path).c_str())) return {};
  const DWORD error = ::GetLastError();
  return isMissing(error) ? std::error_code{}
                          : std::error_code(static_cast<int>(error), std::system_category());
}

std::error_code removeEmptyFolder(const std::filesystem::path& path) {
  if (::RemoveDirectoryW(extendedPath(path).c_str())) return {};
  return lastError();
}

#else

EntryInfo entryInfo(const std::filesystem::path& path, bool followLinks, std::error_code& ec) {
  namespace fs = std::filesystem;
  const fs::file_status status = followLinks ? fs::status(path, ec) : fs::symlink_status(path, ec);
  // Tested before ec, because a missing path may set ec too. A followed link with no target also
  // arrives here.
  if (status.type() == fs::file_type::not_found) {
    ec.clear();
    return {};
  }
  if (ec) return {};
  EntryInfo info;
  std::error_code detailError;  // a detail that cannot be read stays 0
  if (fs::is_symlink(status)) {
    info.type = EntryType::link;
    const fs::path target = fs::read_symlink(path, detailError);
    // The length of the stored target text, not of the file behind it: a link to "../a" has size
    // 4.
    info.size = detailError ? 0 : target.native().size();
  } else if (fs::is_directory(status)) {
    info.type = EntryType::folder;
  } else if (fs::is_regular_file(status)) {
    info.type = EntryType::file;
    const auto size = fs::file_size(path, detailError);
    info.size = detailError ? 0 : size;
    // The size and the time are separate lookups by path, so a file that vanishes in between keeps
    // its type and gets 0 for what could not be read.
    const auto modified = fs::last_write_time(path, detailError);
    if (!detailError) {
      // The file clock may count from an epoch of its own; to_sys moves the time to the Unix epoch
      // before the fraction of a second is cut off.
      info.modifiedUnixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::file_clock::to_sys(modified).time_since_epoch())
                                     .count();
    }
  } else {
    // Sockets, pipes and devices, for instance.
    info.type = EntryType::other;
  }
  return info;
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder,
                                                 std::error_code& ec) {
  std::vector<std::filesystem::path> entries;
  // An error while opening or advancing ends the loop and stays in ec, with the entries gathered
  // until then returned. The iterator itself leaves out "." and "..".
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    entries.push_back(it->path());
  }
  return entries;
}

std::error_code removeFile(const std::filesystem::path& path) {
  std::error_code ec;
  // remove() reports a missing path by returning false, without setting ec.
  std::filesystem::remove(path, ec);
  return ec;
}

std::error_code removeEmptyFolder(const std::filesystem::path& path) {
  // rmdir refuses anything but an empty folder, whereas std::filesystem::remove would also delete
  // a file at this path.
  if (::rmdir(path.c_str()) == 0) return {};
  return {errno, std::generic_category()};
}

#endif

}  // namespace ravo
