#include "store/subfolders.hpp"

#include <algorithm>
#include <mutex>

#include "platform/file_entry.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_naming.hpp"
#include "store/part_file.hpp"

namespace ravo {
namespace {

// Held while folders are entered and filled, and while empty ones are removed, so that a folder
// is never removed between being entered and receiving its file.
std::mutex& foldersMutex() {
  static std::mutex mutex;
  return mutex;
}

bool isDrive(std::string_view level) {
  return level.size() == 2 && level[1] == ':' &&
         ((level[0] >= 'A' && level[0] <= 'Z') || (level[0] >= 'a' && level[0] <= 'z'));
}

std::vector<std::string> splitLevels(std::string_view rel) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= rel.size()) {
    const std::size_t end = std::min(rel.find('/', at), rel.size());
    out.emplace_back(rel.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A folder of its own, not a link to one (on Windows any reparse point counts as a link).
bool isPlainFolder(const std::filesystem::path& path, std::error_code& ec) {
  return entryInfo(path, false, ec).type == EntryType::folder && !ec;
}

std::error_code enterFoldersLocked(const std::filesystem::path& destination, std::string_view rel,
                                   std::filesystem::path& folder) {
  folder = destination;
  if (rel.empty()) return {};
  for (const std::string& level : splitLevels(rel)) {
    folder /= pathFromUtf8(level);
    const std::error_code made = createNewFolder(folder);
    if (!made) continue;
    if (made != std::errc::file_exists) return made;
    std::error_code ec;
    if (!isPlainFolder(folder, ec))
      return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

}  // namespace

std::optional<std::vector<std::string>> folderLevels(std::string_view relpath) {
  std::string unified(relpath);
  std::replace(unified.begin(), unified.end(), '\\', '/');
  std::vector<std::string> raw = splitLevels(unified);
  raw.pop_back();  // the file's own name
  std::vector<std::string> levels;
  std::size_t bytes = 0;
  for (const std::string& level : raw) {
    if (level.empty() || level == "." || level == "..") continue;
    if (levels.empty() && isDrive(level)) continue;
    levels.push_back(safeFileName(level));
    bytes += levels.back().size() + (levels.size() > 1 ? 1 : 0);
    if (levels.size() > kMaxFolderLevels || bytes > kMaxFolderBytes) return std::nullopt;
  }
  return levels;
}

std::string joinLevels(const std::vector<std::string>& levels) {
  std::string out;
  for (const std::string& level : levels) {
    if (!out.empty()) out += '/';
    out += level;
  }
  return out;
}

std::error_code makeUniqueFolder(const std::filesystem::path& destination, std::string_view name,
                                 std::string& chosen) {
  std::error_code ec;
  // A name taken meanwhile moves on to the next one; one that keeps clashing (an entry the
  // check cannot see) ends the attempts.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path candidate = uniquePath(destination, name);
    ec = createNewFolder(candidate);
    if (!ec) {
      chosen = utf8FromPath(candidate.filename());
      return {};
    }
    if (ec != std::errc::file_exists) break;
  }
  return ec;
}

std::error_code enterFolders(const std::filesystem::path& destination, std::string_view rel,
                             std::filesystem::path& folder) {
  std::lock_guard lock(foldersMutex());
  return enterFoldersLocked(destination, rel, folder);
}

std::error_code moveIntoFolders(const std::filesystem::path& temporary,
                                const std::filesystem::path& destination, std::string_view rel,
                                std::string_view name, std::filesystem::path& final) {
  std::lock_guard lock(foldersMutex());
  std::filesystem::path folder;
  if (const std::error_code ec = enterFoldersLocked(destination, rel, folder)) return ec;
  return moveToUniqueName(temporary, folder, name, final);
}

void removeEmptyFolders(std::filesystem::path folder, std::string_view rel) {
  if (rel.empty()) return;
  std::lock_guard lock(foldersMutex());
  for (std::size_t left = splitLevels(rel).size(); left > 0; --left) {
    std::error_code ec;
    if (!isPlainFolder(folder, ec)) return;
    // Fails on a folder that still holds anything: it stays, and so do those above it.
    if (removeEmptyFolder(folder)) return;
    folder = folder.parent_path();
  }
}

}  // namespace ravo
