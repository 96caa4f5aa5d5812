#include "store/history_store.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/durable_file.hpp"
#include "platform/utf8_path.hpp"
#include "util/json.hpp"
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

void deleteOwnedFile(const Item& item) {
  if (!ownsFile(item)) return;
  std::error_code ignored;
  std::filesystem::remove(pathFromUtf8(item.Path), ignored);
}

bool fileStillThere(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(pathFromUtf8(path), ec);
  return !ec && std::filesystem::exists(status);
}

std::optional<std::vector<std::shared_ptr<Item>>> decodeItems(std::string_view text) {
  const std::optional<json::value> parsed = parseJson(text);
  if (!parsed) return std::nullopt;
  std::vector<std::shared_ptr<Item>> items;
  if (parsed->is_null()) return items;
  if (!parsed->is_array()) return std::nullopt;
  for (const json::value& element : parsed->get_array()) {
    std::optional<Item> item = itemFromDiskJson(element);
    if (!item) return std::nullopt;
    items.push_back(std::make_shared<Item>(std::move(*item)));
  }
  return items;
}

}  // namespace

HistoryStore::HistoryStore(std::filesystem::path dataDir, std::unique_ptr<DelayedCall> writeTimer,
                           std::chrono::milliseconds writeDelay)
    : dataDir_(std::move(dataDir)), writeDelay_(writeDelay), writeTimer_(std::move(writeTimer)) {}

void HistoryStore::loadItems() {
  std::ifstream in(itemsPath(), std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  std::optional<std::vector<std::shared_ptr<Item>>> decoded = decodeItems(text);
  if (!decoded) return;
  std::erase_if(*decoded, [](const auto& item) {
    return item->Kind == "file" && !fileStillThere(item->Path);
  });
  std::lock_guard lock(mutex_);
  items_ = std::move(*decoded);
}

void HistoryStore::addItem(const std::shared_ptr<Item>& item) {
  // "items.json" must stay valid JSON: a broken byte would make the whole history unreadable.
  item->Name = repairUtf8(item->Name);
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

void HistoryStore::deleteItem(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(items_.begin(), items_.end(), [id](const auto& item) { return item->ID == id; });
  if (it == items_.end()) return;
  deleteOwnedFile(**it);
  items_.erase(it);
  changedLocked();
}

void HistoryStore::clearItems(std::string_view dir) {
  std::lock_guard lock(mutex_);
  std::erase_if(items_, [dir](const auto& item) {
    if (!dir.empty() && item->Dir != dir) return false;
    deleteOwnedFile(*item);
    return true;
  });
  changedLocked();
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
  if (writeTimer_) writeTimer_->schedule(writeDelay_, [this] { persist(); });
}

void HistoryStore::persist() {
  // Held across the copy too, so that a later run never writes an older copy.
  std::lock_guard writing(persistMutex_);
  json::array stored;
  {
    std::lock_guard lock(mutex_);
    stored.reserve(items_.size());
    for (const auto& item : items_) stored.push_back(itemDiskJson(*item));
  }
  // A failed write keeps the previous file; the next change writes again.
  replaceFileDurably(itemsPath(), encodeJson(stored), std::filesystem::perms(0600));
}

}  // namespace ravo
