/*
 * Lists the live slots by raw pointer under one mutex and passes stop requests on to them. Each
 * slot owns the table, and its destructor takes it off the list, so pointers walked under the lock
 * stay valid. Requests are posted to the slot's executor, so no session code runs under the lock.
 */
#include "http/connection_table.hpp"

#include <boost/asio/post.hpp>

namespace ravo::http {
namespace {

std::int64_t ticksNow() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

ConnectionSlot::ConnectionSlot(Key, std::shared_ptr<ConnectionTable> table,
                               boost::asio::any_io_executor executor, std::string peer)
    : table_(std::move(table)),
      executor_(std::move(executor)),
      peer_(std::move(peer)),
      idleSince_(ticksNow()) {}

ConnectionSlot::~ConnectionSlot() {
  table_->remove(*this);
}

void ConnectionSlot::setIdle(bool idle) {
  // Only the change from busy to idle sets the time: a repeated setIdle(true) keeps the older one,
  // which admit() compares.
  if (idle && !idle_) idleSince_ = ticksNow();
  idle_ = idle;
}

void ConnectionSlot::post(StopKind kind) {
  // Set at once, so a session that checks draining() sees it even before its handler has run.
  if (kind != StopKind::idle) draining_ = true;
  boost::asio::post(executor_, [weak = weak_from_this(), kind] {
    const auto self = weak.lock();
    if (self && self->onStop_) self->onStop_(kind);
  });
}

std::shared_ptr<ConnectionSlot> ConnectionTable::admit(
    const std::string& peer, const boost::asio::any_io_executor& executor) {
  std::lock_guard lock(mutex_);
  if (stopped_) return nullptr;
  std::size_t& held = perPeer_[peer];
  if (held >= perPeerLimit_) {
    ConnectionSlot* oldest = nullptr;
    for (ConnectionSlot* slot : slots_) {
      if (slot->counted_ && slot->peer_ == peer && slot->idle_ &&
          (!oldest || slot->idleSince_ < oldest->idleSince_)) {
        oldest = slot;
      }
    }
    if (!oldest) return nullptr;
    // No longer counted from here: should it have become busy meanwhile, it is left to finish.
    oldest->counted_ = false;
    // At a limit of 256 the count drops to 255 here and returns to 256 below; connections_ still
    // includes the old connection until its slot goes.
    --held;
    oldest->post(StopKind::idle);
  }
  auto slot =
      std::make_shared<ConnectionSlot>(ConnectionSlot::Key{}, shared_from_this(), executor, peer);
  slot->entry_ = slots_.insert(slots_.end(), slot.get());
  slot->counted_ = true;
  ++held;
  ++connections_;
  return slot;
}

std::shared_ptr<ConnectionSlot> ConnectionTable::addListener(
    const boost::asio::any_io_executor& executor) {
  auto slot = std::make_shared<ConnectionSlot>(ConnectionSlot::Key{}, shared_from_this(), executor,
                                               std::string());
  std::lock_guard lock(mutex_);
  slot->entry_ = slots_.insert(slots_.end(), slot.get());
  if (stopped_) slot->post(StopKind::drain);
  return slot;
}

void ConnectionTable::remove(ConnectionSlot& slot) {
  std::lock_guard lock(mutex_);
  slots_.erase(slot.entry_);
  // Listeners are in neither count, so waitUntilEmpty() does not wait for them.
  if (slot.peer_.empty()) return;
  // An evicted slot already gave up its share in admit().
  if (slot.counted_) {
    auto found = perPeer_.find(slot.peer_);
    if (--found->second == 0) perPeer_.erase(found);
  }
  if (--connections_ == 0) emptied_.notify_all();
}

void ConnectionTable::stop(StopKind kind) {
  std::lock_guard lock(mutex_);
  // Set under the same lock as the walk: a connection is either listed and told, or refused by
  // admit().
  stopped_ = true;
  for (ConnectionSlot* slot : slots_) slot->post(kind);
}

bool ConnectionTable::waitUntilEmpty(std::chrono::steady_clock::duration bound) {
  std::unique_lock lock(mutex_);
  return emptied_.wait_for(lock, bound, [this] { return connections_ == 0; });
}

std::size_t ConnectionTable::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace ravo::http
