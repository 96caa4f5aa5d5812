/*
 * Carries a file from a temporary name to its final one. PartFile::create opens it, the caller
 * writes through stream(), and finish() closes it and goes through moveIntoFolders, which calls
 * back into moveToUniqueName here. The folder lock is therefore taken before the naming lock, and
 * that order has to stay. A non-empty temporary_ means a file is still to be removed.
 */
#include "store/part_file.hpp"

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/file_entry.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "store/subfolders.hpp"
#include "util/token.hpp"

namespace ravo {
namespace {

std::mutex& namingLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::filesystem::path newPartPath(const std::filesystem::path& folder) {
  return folder / (std::string(kPartPrefix) + randToken(12));
}

std::FILE* createPartFile(const std::filesystem::path& folder, std::filesystem::path& path,
                          std::error_code& ec) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path = newPartPath(folder);
    if (std::FILE* file = createNewFile(path, ec, {.hidden = true})) return file;
    // Only a name clash is worth another random name; other errors end the loop at once.
    if (ec != std::errc::file_exists) break;
  }
  return nullptr;
}

std::error_code moveToUniqueName(const std::filesystem::path& temporary,
                                 const std::filesystem::path& folder, std::string_view name,
                                 std::filesystem::path& final) {
  std::lock_guard lock(namingLock());
  std::error_code ec;
  // uniquePath checks for an entry; the rename checks again, atomically. A name that keeps
  // clashing (an entry the check cannot see) ends the attempts.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    final = uniquePath(folder, name);
    ec = renameNoReplace(temporary, final);
    if (ec != std::errc::file_exists) break;
  }
  return ec;
}

void removeStaleParts(const std::filesystem::path& folder, std::chrono::seconds age) {
  const std::int64_t limit = std::time(nullptr) - age.count();
  std::error_code ec;
  for (const std::filesystem::path& entry : folderEntries(folder, ec)) {
    if (!utf8FromPath(entry.filename()).starts_with(kPartPrefix)) continue;
    std::error_code entryError;
    const EntryInfo info = entryInfo(entry, false, entryError);
    // The comparison is strict: with an age of 3600 at time 10000, a file changed at 6399 goes and
    // one changed at 6400 stays.
    if (!entryError && info.type == EntryType::file && info.modifiedUnixSeconds < limit)
      removeFile(entry);
  }
}

PartFile::~PartFile() {
  discard();
}

std::error_code PartFile::create(const std::filesystem::path& folder) {
  discard();
  std::error_code ec;
  file_.reset(createPartFile(folder, temporary_, ec));
  // A failed creation leaves the last tried name in the path, and discard() would later delete an
  // entry this object never made.
  if (!file_) temporary_.clear();
  return ec;
}

std::error_code PartFile::finish(const std::filesystem::path& destination, std::string_view rel,
                                 std::string_view name, std::filesystem::path& final) {
  // The stream is gone even when closing fails, so ownership is released first to prevent a second
  // close. Needs a successful create() before it. On an error temporary_ stays set, and discard()
  // removes the file.
  if (std::fclose(file_.release()) != 0) return {errno, std::generic_category()};
  const std::error_code ec = moveIntoFolders(temporary_, destination, rel, name, final);
  if (!ec) temporary_.clear();
  return ec;
}

void PartFile::discard() {
  file_.reset();
  if (temporary_.empty()) return;
  removeFile(temporary_);
  temporary_.clear();
}

}  // namespace ravo
