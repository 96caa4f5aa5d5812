#include "store/history_store.hpp"

#include <algorithm>

#include <boost/json/parse.hpp>
#include <ctime>

#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/file.hpp"
#include "platform/file_entry.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "store/part_file.hpp"
#include "store/subfolders.hpp"
#include "util/json.hpp"
#include "util/log.hpp"
#include "util/token.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

namespace json = boost::json;

// Copies the program made for the phone are its own; received files and the user's files offered
// in place are never deleted.
bool ownsFile(const Item& item) {
  return item.Kind == "file" && !item.Ref && item.Dir == "out";
}

// What a deletion leaves to do outside the store lock: the files moved aside, and the folders
// of the deleted files that may now be empty.
struct Doomed {
  std::vector<std::filesystem::path> files;
  std::vector<std::pair<std::string, std::string>> folders;  // a file's path, its rel
};

// Under the store lock, only renames (a change of metadata): the file leaves its name at once,
// so that an upload given the freed name before the deletion is never the one deleted.
void moveAsideForDeletion(const Item& item, Doomed& doomed) {
  if (item.Kind == "file" && !item.Rel.empty()) doomed.folders.emplace_back(item.Path, item.Rel);
  if (!ownsFile(item)) return;
  const std::filesystem::path path = pathFromUtf8(item.Path);
  std::filesystem::path aside = newPartPath(path.parent_path());
  if (!renameNoReplace(path, aside)) doomed.files.push_back(std::move(aside));
}

// Outside the store lock.
void deleteFiles(const Doomed& doomed) {
  for (const auto& path : doomed.files) removeFile(path);
  for (const auto& [path, rel] : doomed.folders)
    removeEmptyFolders(pathFromUtf8(path).parent_path(), rel);
}

bool fileStillThere(const std::string& path) {
  std::error_code ec;
  return entryInfo(pathFromUtf8(path), true, ec).type != EntryType::missing && !ec;
}

// A digest taken when the file was served belongs to the size and time it had then; the user may
// have changed the file since (a file offered in place is theirs).
bool digestOutdated(const Item& item) {
  if (item.Sha256.empty() || item.Mtime == 0) return false;
  ReadOnlyFile file;
  FileStatus status;
  if (file.open(pathFromUtf8(item.Path)) || file.status(status)) return true;
  return static_cast<std::int64_t>(status.size) != item.Size ||
         status.modifiedUnixSeconds != item.Mtime;
}

struct DecodedItems {
  std::optional<std::vector<std::shared_ptr<Item>>> items;  // nullopt: not a stored history
  bool repaired = false;  // a name or text held bytes that are not UTF-8
};

// Names and texts become valid UTF-8; a path is kept byte for byte, so its file is still found
// (clients never see paths).
bool repairItem(Item& item) {
  bool repaired = false;
  for (std::string* field : {&item.ID, &item.Kind, &item.Dir, &item.Name, &item.Rel, &item.Mime,
                             &item.Text, &item.Src}) {
    if (isValidUtf8(*field)) continue;
    *field = repairUtf8(*field);
    repaired = true;
  }
  return repaired;
}

DecodedItems decodeItems(std::string_view text) {
  // Bytes that are not UTF-8 are let through here and repaired per field below.
  boost::json::parse_options lenient;
  lenient.allow_invalid_utf8 = true;
  boost::system::error_code ec;
  const json::value parsed = json::parse(text, ec, {}, lenient);
  DecodedItems out;
  if (ec) return out;
  std::vector<std::shared_ptr<Item>> items;
  if (parsed.is_null()) {
    out.items = std::move(items);
    return out;
  }
  if (!parsed.is_array()) return out;
  for (const json::value& element : parsed.get_array()) {
    std::optional<Item> item = itemFromDiskJson(element);
    if (!item) return out;
    out.repaired = repairItem(*item) || out.repaired;
    items.push_back(std::make_shared<Item>(std::move(*item)));
  }
  out.items = std::move(items);
  return out;
}

}  // namespace

HistoryStore::HistoryStore(std::filesystem::path dataDir, std::unique_ptr<DelayedCall> writeTimer,
                           HistoryWriteTiming timing)
    : dataDir_(std::move(dataDir)),
      timing_(std::move(timing)),
      writeTimer_(std::move(writeTimer)) {}

void HistoryStore::loadItems() {
  const WholeFile file = readWholeFile(itemsPath(), kLockedPatience);
  if (file.state == WholeFile::State::missing) return;
  if (file.state == WholeFile::State::unreadable) {
    logLine("items.json cannot be read (" + errorText(file.error) +
            "): the history starts empty and the file is not written in this run");
    std::lock_guard writing(persistMutex_);
    mayWrite_ = false;
    return;
  }
  DecodedItems decoded = decodeItems(file.bytes);
  if (!decoded.items || decoded.repaired) {
    // Moved when nothing can be used; copied when repaired, so that "items.json" stays until
    // the repaired history replaces it.
    std::error_code ec;
    const auto kept = keepAside(itemsPath(), decoded.items ? KeepAside::copy : KeepAside::move,
                                std::time(nullptr), kKeptBadFiles, ec);
    const std::string where = ec ? "could not be kept aside: " + errorText(ec)
                                 : "is kept as " + utf8FromPath(kept.filename());
    logLine(decoded.items
                ? "items.json held text that is not UTF-8 and was repaired; the original " + where
                : "items.json is unreadable and the history starts empty; the file " + where);
    if (!decoded.items) return;
  }
  std::erase_if(*decoded.items, [](const auto& item) {
    return item->Kind == "file" && !fileStillThere(item->Path);
  });
  bool forgotten = false;
  for (const auto& item : *decoded.items) {
    if (!digestOutdated(*item)) continue;
    item->Sha256.clear();
    item->Mtime = 0;
    forgotten = true;
  }
  {
    std::lock_guard lock(mutex_);
    items_ = std::move(*decoded.items);
  }
  if (decoded.repaired || forgotten) persist();
}

void HistoryStore::addItem(const std::shared_ptr<Item>& item) {
  // "items.json" must stay valid JSON: a broken byte would make the whole history unreadable.
  item->Name = repairUtf8(item->Name);
  item->Rel = repairUtf8(item->Rel);
  item->Text = repairUtf8(item->Text);
  item->Mime = repairUtf8(item->Mime);
  std::lock_guard lock(mutex_);
  if (item->ID.empty()) item->ID = randToken(10);
  if (item->Time == 0) item->Time = nowMs();
  if (item->Kind == "text") {
    // Sending the same text again only refreshes the newest text of that direction.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      const Item& older = **it;
      if (older.Dir != item->Dir || older.Kind != "text") continue;
      if (older.Text != item->Text) break;
      (*it)->Time = item->Time;
      std::rotate(std::prev(it.base()), it.base(), items_.end());
      changedLocked();
      return;
    }
  }
  items_.push_back(item);
  changedLocked();
}

std::shared_ptr<const Item> HistoryStore::findItem(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    if (item->ID == id) return item;
  }
  return nullptr;
}

void HistoryStore::setFileDigest(std::string_view id, std::int64_t size, std::int64_t modified,
                                 std::string sha256) {
  if (sha256.empty()) modified = 0;
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(items_.begin(), items_.end(), [id](const auto& item) { return item->ID == id; });
  if (it == items_.end()) return;
  const Item& now = **it;
  if (now.Sha256 == sha256 && now.Size == size && now.Mtime == modified) return;
  auto changed = std::make_shared<Item>(now);
  changed->Sha256 = std::move(sha256);
  changed->Size = size;
  changed->Mtime = modified;
  *it = std::move(changed);
  changedLocked();
}

void HistoryStore::deleteItem(std::string_view id) {
  Doomed doomed;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [id](const auto& item) { return item->ID == id; });
    if (it == items_.end()) return;
    moveAsideForDeletion(**it, doomed);
    items_.erase(it);
    changedLocked();
  }
  deleteFiles(doomed);
}

void HistoryStore::clearItems(std::string_view dir) {
  Doomed doomed;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(items_, [dir, &doomed](const auto& item) {
      if (!dir.empty() && item->Dir != dir) return false;
      moveAsideForDeletion(*item, doomed);
      return true;
    });
    changedLocked();
  }
  deleteFiles(doomed);
}

HistoryStore::Snapshot HistoryStore::snapshot() const {
  Snapshot out;
  std::lock_guard lock(mutex_);
  out.items.reserve(items_.size());
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) out.items.push_back(**it);
  std::stable_sort(out.items.begin(), out.items.end(),
                   [](const Item& a, const Item& b) { return a.Time > b.Time; });
  out.version = version_;
  out.signal = signal_;
  return out;
}

HistoryStore::Watch HistoryStore::watch() const {
  std::lock_guard lock(mutex_);
  return {version_, signal_};
}

HistoryStore::ClientItems HistoryStore::clientItems() const {
  {
    std::lock_guard lock(mutex_);
    if (clientItems_.json && clientItems_.version == version_) return clientItems_;
  }
  // Encoded outside the lock; concurrent first readers of a version may each encode it.
  Snapshot now = snapshot();
  json::array items;
  items.reserve(now.items.size());
  for (const Item& item : now.items) items.push_back(itemClientJson(item));
  ClientItems made{now.version, std::make_shared<const std::string>(encodeJson(items))};
  std::lock_guard lock(mutex_);
  if (made.version == version_) clientItems_ = made;
  return made;
}

void HistoryStore::setPCClip(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  text = repairUtf8(text);
  std::lock_guard lock(mutex_);
  if (text == pcClip_.text) return;
  pcClip_.text = std::move(text);
  pcClip_.time = nowMs();
  changedLocked();
}

void HistoryStore::changedLocked() {
  ++version_;
  signal_->fire();
  signal_ = std::make_shared<ChangeSignal>();
  if (!writeTimer_) return;
  const auto now = timing_.now();
  if (!firstUnwritten_) firstUnwritten_ = now;
  const auto latest = *firstUnwritten_ + timing_.longest;
  const auto delay = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(latest - now),
                                std::chrono::milliseconds(0), timing_.delay);
  writeTimer_->schedule(delay, [this] { persist(); });
}

void HistoryStore::persist() {
  // Held across the copy too, so that a later run never writes an older copy.
  std::lock_guard writing(persistMutex_);
  if (!mayWrite_) return;
  json::array stored;
  {
    std::lock_guard lock(mutex_);
    stored.reserve(items_.size());
    for (const auto& item : items_) stored.push_back(itemDiskJson(*item));
    firstUnwritten_.reset();
  }
  // A failed write keeps the previous file; the next change writes again.
  const std::error_code ec =
      replaceFileDurably(itemsPath(), encodeJson(stored), std::filesystem::perms(0600));
  if (ec && !writeFailing_) logLine("items.json could not be written: " + errorText(ec));
  writeFailing_ = static_cast<bool>(ec);
}

}  // namespace ravo
