#pragma once
// The shared history: the item list, the state version and its change signal, the PC clipboard
// entry, the phone-seen time, and the delayed writing of "items.json".
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/change_signal.hpp"
#include "store/delayed_call.hpp"
#include "store/item.hpp"

namespace ravo {

// When "items.json" is written: `delay` after the last change, but never later than `longest`
// after the first change not yet written, so that a steady stream of changes is written too.
struct HistoryWriteTiming {
  std::chrono::milliseconds delay{700};
  std::chrono::milliseconds longest{3000};
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

struct PCClip {
  std::string text;
  std::int64_t time = 0;
};

class HistoryStore {
 public:
  // How long a locked "items.json" is tried again at start.
  static constexpr std::chrono::seconds kLockedPatience{2};
  // Copies of unreadable history files kept aside.
  static constexpr int kKeptBadFiles = 3;

  // `writeTimer` runs the delayed write after changes; without one (nullptr) the history is
  // written only by persist().
  HistoryStore(std::filesystem::path dataDir, std::unique_ptr<DelayedCall> writeTimer,
               HistoryWriteTiming timing = {});

  // At start, before any listener: reads "items.json", dropping file items whose file is gone
  // and the digests of served files whose size or modification time changed since.
  // Names and texts with bytes that are not UTF-8 are repaired (paths stay as they are, so the
  // files are still found), the original kept aside. A file that does not parse is moved aside
  // and the history starts empty; one that cannot be read starts an empty history that is not
  // written in this run, so the file is never replaced.
  void loadItems();

  // Fills ID and Time when empty; a text equal to the newest text of its direction is merged.
  // The record belongs to the store afterwards; its unchanging fields stay readable.
  void addItem(const std::shared_ptr<Item>& item);
  std::shared_ptr<const Item> findItem(std::string_view id) const;
  // Records the SHA-256 of a file item as it was served whole, with the size and modification
  // time its file had then; an empty `sha256` forgets a digest the file no longer matches. The
  // item is replaced by a changed copy, so records handed out before stay as they were.
  void setFileDigest(std::string_view id, std::int64_t size, std::int64_t modified,
                     std::string sha256);
  void deleteItem(std::string_view id);
  void clearItems(std::string_view dir);

  struct Snapshot {
    std::vector<Item> items;  // newest first
    std::int64_t version = 0;
    std::shared_ptr<ChangeSignal> signal;
  };
  Snapshot snapshot() const;
  // The version and its signal alone: what a request holds while it waits for a change.
  struct Watch {
    std::int64_t version = 0;
    std::shared_ptr<ChangeSignal> signal;
  };
  Watch watch() const;
  // The items as clients see them, newest first, as one JSON array escaped like every reply:
  // encoded once per version and shared by all the state replies of that version.
  struct ClientItems {
    std::int64_t version = 0;
    std::shared_ptr<const std::string> json;
  };
  ClientItems clientItems() const;

  void setPCClip(std::string text);

  // Writes "items.json" now (through "items.json.tmp"); runs never overlap. A failure is logged
  // once until a write succeeds again; the next change tries again.
  void persist();

  // Access for the parts that work under the store lock directly (the access check, the state,
  // clipboard and seen routes, the settings route). `changed()` may be called only inside.
  class Locked {
   public:
    std::vector<std::shared_ptr<Item>>& items() { return store_.items_; }
    PCClip& pcClip() { return store_.pcClip_; }
    std::int64_t& phoneSeen() { return store_.phoneSeen_; }
    void changed() { store_.changedLocked(); }

   private:
    friend class HistoryStore;
    explicit Locked(HistoryStore& store) : store_(store) {}
    HistoryStore& store_;
  };
  template <class F>
  auto withLock(F&& f) {
    std::lock_guard lock(mutex_);
    Locked locked(*this);
    return f(locked);
  }

  std::filesystem::path itemsPath() const { return dataDir_ / "items.json"; }

 private:
  void changedLocked();

  std::filesystem::path dataDir_;
  HistoryWriteTiming timing_;

  mutable std::mutex mutex_;                  // the store lock
  std::vector<std::shared_ptr<Item>> items_;  // oldest first
  std::int64_t version_ = 1;
  std::shared_ptr<ChangeSignal> signal_ = std::make_shared<ChangeSignal>();
  PCClip pcClip_;
  std::int64_t phoneSeen_ = 0;
  std::optional<std::chrono::steady_clock::time_point> firstUnwritten_;
  mutable ClientItems clientItems_;  // the last encoding, kept while its version is current

  std::mutex persistMutex_;  // one write of the file at a time; guards the two below
  bool mayWrite_ = true;     // false when the file could not be read at start
  bool writeFailing_ = false;

  // Last, so that it goes first: no delayed write can start on a store being torn down.
  std::unique_ptr<DelayedCall> writeTimer_;
};

}  // namespace ravo
