#include "api/tus_uploads.hpp"

#include <boost/json/object.hpp>

#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/file_entry.hpp"
#include "platform/file_sync.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "store/item.hpp"
#include "store/subfolders.hpp"
#include "util/json.hpp"
#include "util/log.hpp"

namespace ravo::api {
namespace {

namespace json = boost::json;

std::string stringOf(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

std::int64_t intOf(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v && v->is_int64() ? v->as_int64() : -1;
}

std::string encodeRecord(const TusUpload& u) {
  json::object o;
  o["id"] = u.id;
  o["length"] = u.length;
  o["offset"] = u.offset;
  o["name"] = u.name;
  o["type"] = u.type;
  o["to"] = u.to;
  o["relpath"] = u.relpath;
  o["drop"] = u.drop;
  o["rel"] = u.rel;
  o["folder"] = utf8FromPath(u.folder);
  o["expires"] = u.expiresMs;
  o["item"] = u.itemId;
  return encodeJson(o);
}

std::optional<TusUpload> decodeRecord(std::string_view text) {
  const auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& o = parsed->as_object();
  TusUpload u;
  u.id = stringOf(o, "id");
  u.length = intOf(o, "length");
  u.offset = intOf(o, "offset");
  u.name = stringOf(o, "name");
  u.type = stringOf(o, "type");
  u.to = stringOf(o, "to");
  u.relpath = stringOf(o, "relpath");
  u.drop = stringOf(o, "drop");
  u.rel = stringOf(o, "rel");
  u.folder = pathFromUtf8(stringOf(o, "folder"));
  u.expiresMs = intOf(o, "expires");
  u.itemId = stringOf(o, "item");
  if (u.id.empty() || u.length < 0 || u.offset < 0 || u.offset > u.length || u.folder.empty())
    return std::nullopt;
  return u;
}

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
  return dir_ / (id + ".json");
}

bool TusUploads::writeRecord(const TusUpload& upload) {
  using std::filesystem::perms;
  if (auto ec = createFolders(dir_)) {
    logLine("uploads: " + errorText(ec));
    return false;
  }
  if (auto ec = replaceFileDurably(recordPath(upload.id), encodeRecord(upload),
                                   perms::owner_read | perms::owner_write)) {
    logLine("uploads: record " + upload.id + ": " + errorText(ec));
    return false;
  }
  return true;
}

void TusUploads::load() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  for (const std::filesystem::path& record : folderEntries(dir_, ec)) {
    if (record.extension() != ".json") continue;
    auto upload = decodeRecord(readWholeFile(record, {}).bytes);
    if (!upload) {
      logLine("uploads: unreadable record " + utf8FromPath(record.filename()));
      continue;
    }
    if (upload->itemId.empty()) {
      // Bytes past the recorded offset were never confirmed to the client: cut them off.
      std::error_code openError;
      if (std::FILE* f = openForUpdate(upload->partialPath(), openError)) {
        truncateTo(f, static_cast<std::uint64_t>(upload->offset));
        std::fclose(f);
      }
    }
    const std::string id = upload->id;
    entries_[id] = Entry{std::move(*upload), false, std::nullopt};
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
  if (!file || std::fclose(file) != 0 || !writeRecord(upload)) {
    if (file) removeFile(upload.partialPath());
    error = CreateError::Io;
    return std::nullopt;
  }
  entries_[upload.id] = Entry{upload, false, Digest()};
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
  if (!writeRecord(next)) return false;
  it->second.upload = std::move(next);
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
  if (!writeRecord(done)) return false;
  it->second.upload = std::move(done);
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
