#include "api/tus_uploads.hpp"

#include <cstdio>
#include <memory>

#include "api/tus_record.hpp"
#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/file_entry.hpp"
#include "platform/file_sync.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "store/item.hpp"
#include "store/subfolders.hpp"
#include "util/log.hpp"

namespace ravo::api {
namespace {

// The partial file of an upload that will not be finished, and the folders made for it that
// nothing else filled.
void discardUnfinished(const TusUpload& u) {
  if (!u.itemId.empty()) return;
  removeFile(u.partialPath());
  removeEmptyFolders(u.folder / pathFromUtf8(u.rel), u.rel);
}

}  // namespace

TusUploads::TusUploads(std::filesystem::path dataDir, std::chrono::seconds lifetime)
    : dir_(std::move(dataDir) / "uploads"), lifetime_(lifetime) {}

std::int64_t TusUploads::expiryFrom(std::int64_t now) const {
  return now + std::chrono::duration_cast<std::chrono::milliseconds>(lifetime_).count();
}

std::filesystem::path TusUploads::recordPath(const std::string& id) const {
  return dir_ / (id + std::string(kRecordExtension));
}

bool TusUploads::createRecord(const TusUpload& upload, std::uint64_t sequence) {
  using std::filesystem::perms;
  if (auto ec = createFolders(dir_)) {
    logLine("uploads: " + errorText(ec));
    return false;
  }
  if (auto ec = replaceFileDurably(recordPath(upload.id), encodeRecordFile(upload, sequence),
                                   perms::owner_read | perms::owner_write)) {
    logLine("uploads: record " + upload.id + ": " + errorText(ec));
    return false;
  }
  return true;
}

bool TusUploads::writeState(Entry& entry, TusUpload next) {
  const std::uint64_t sequence = entry.sequence + 1;
  const std::string slot = encodeStateSlot(next, sequence);
  std::error_code ec;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForUpdate(recordPath(next.id), ec),
                                                       std::fclose);
  if (file && std::fseek(file.get(), static_cast<long>(slotOffset(sequence)), SEEK_SET) != 0)
    ec = {errno, std::generic_category()};
  else if (file && std::fwrite(slot.data(), 1, slot.size(), file.get()) != slot.size())
    ec = {errno, std::generic_category()};
  else if (file)
    ec = flushToDisk(file.get());
  if (ec) {
    logLine("uploads: record " + next.id + ": " + errorText(ec));
    return false;
  }
  entry.upload = std::move(next);
  entry.sequence = sequence;
  return true;
}

void TusUploads::load() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  for (const std::filesystem::path& record : folderEntries(dir_, ec)) {
    std::optional<RecordRead> read;
    if (record.extension() == kRecordExtension) {
      read = decodeRecordFile(readWholeFile(record, {}).bytes);
    } else if (record.extension() == ".json") {
      // A record of the earlier format: rewritten in the present one, then the old one goes.
      if (auto old = decodeJsonRecord(readWholeFile(record, {}).bytes);
          old && createRecord(*old, 1)) {
        removeFile(record);
        read = RecordRead{std::move(*old), 1};
      }
    } else {
      continue;
    }
    if (!read) {
      logLine("uploads: unreadable record " + utf8FromPath(record.filename()));
      continue;
    }
    TusUpload& upload = read->upload;
    if (upload.itemId.empty()) {
      // Bytes past the recorded offset were never confirmed to the client: cut them off.
      std::error_code openError;
      if (std::FILE* f = openForUpdate(upload.partialPath(), openError)) {
        truncateTo(f, static_cast<std::uint64_t>(upload.offset));
        std::fclose(f);
      }
    }
    const std::string id = upload.id;
    entries_[id] = Entry{std::move(upload), false, std::nullopt, read->sequence};
  }
  dropExpired(nowMs());
}

void TusUploads::dropExpired(std::int64_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.upload.expiresMs > now || it->second.busy) {
      ++it;
      continue;
    }
    discardUnfinished(it->second.upload);
    removeFile(recordPath(it->first));
    it = entries_.erase(it);
  }
}

std::optional<TusUpload> TusUploads::create(TusUpload upload, CreateError& error) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = nowMs();
  dropExpired(now);
  std::size_t unfinished = 0;
  for (const auto& [id, entry] : entries_) unfinished += entry.upload.itemId.empty() ? 1 : 0;
  if (unfinished >= kMaxUnfinished) {
    error = CreateError::TooMany;
    return std::nullopt;
  }
  upload.offset = 0;
  upload.expiresMs = expiryFrom(now);
  std::error_code ec;
  std::FILE* file = createNewFile(upload.partialPath(), ec, {.hidden = true});
  if (!file || std::fclose(file) != 0 || !createRecord(upload, 1)) {
    if (file) removeFile(upload.partialPath());
    error = CreateError::Io;
    return std::nullopt;
  }
  entries_[upload.id] = Entry{upload, false, Digest(), 1};
  error = CreateError::None;
  return upload;
}

std::optional<TusUpload> TusUploads::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  dropExpired(nowMs());
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.upload;
}

bool TusUploads::claim(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end() || it->second.busy) return false;
  it->second.busy = true;
  return true;
}

void TusUploads::release(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto it = entries_.find(id); it != entries_.end()) it->second.busy = false;
}

bool TusUploads::advance(const std::string& id, std::int64_t offset, const Digest& digest) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  TusUpload next = it->second.upload;
  next.offset = offset;
  next.expiresMs = expiryFrom(nowMs());
  if (!writeState(it->second, std::move(next))) return false;
  it->second.digest = digest;
  return true;
}

std::optional<Digest> TusUploads::digest(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.digest;
}

bool TusUploads::complete(const std::string& id, const std::string& itemId) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  TusUpload done = it->second.upload;
  done.itemId = itemId;
  if (!writeState(it->second, std::move(done))) return false;
  it->second.digest.reset();
  return true;
}

void TusUploads::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  discardUnfinished(it->second.upload);
  removeFile(recordPath(id));
  entries_.erase(it);
}

std::vector<TusUpload> TusUploads::unfinished() {
  std::lock_guard lock(mutex_);
  std::vector<TusUpload> out;
  for (const auto& [id, entry] : entries_)
    if (entry.upload.itemId.empty()) out.push_back(entry.upload);
  return out;
}

std::int64_t TusUploads::owed() {
  std::lock_guard lock(mutex_);
  std::int64_t sum = 0;
  for (const auto& [id, entry] : entries_)
    if (entry.upload.itemId.empty()) sum += entry.upload.length - entry.upload.offset;
  return sum;
}

}  // namespace ravo::api
