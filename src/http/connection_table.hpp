#pragma once
// The open connections and the listeners, for the decisions that need all of them: a peer
// address past its share of connections loses its oldest idle one, and the program's end stops
// everything in order.
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ravo::http {

enum class StopKind {
  idle,   // close if nothing is in progress (its peer holds too many connections)
  drain,  // the program ends: take nothing new, finish what is in progress, then close
  now,    // the program ends and its grace time is over: cancel what is still in progress
};

class ConnectionTable;

// One connection's (or listener's) entry, held by its session for as long as it lives. Stop
// requests reach the session on its own executor (its strand), through the handler it set.
class ConnectionSlot : public std::enable_shared_from_this<ConnectionSlot> {
 public:
  ~ConnectionSlot();
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

  // Nothing in progress: waiting for a request head (HTTP/1.1), no open stream (HTTP/2).
  void setIdle(bool idle);
  bool idle() const { return idle_; }
  // The peer's address as text, as the accept saw it; empty for a listener.
  const std::string& peer() const { return peer_; }
  // A drain or a stop has been asked: finish the request in progress, then close.
  bool draining() const { return draining_; }
  // What the session does on a stop request, on its executor. A session sets it when it starts
  // and clears it before the objects it uses go.
  void onStop(std::function<void(StopKind)> handler) { onStop_ = std::move(handler); }
  // The session's coroutine is spawned bound to this signal (startSession): an HTTP/1.1 session
  // emits on it to cancel the request handler it runs, wherever that waits.
  boost::asio::cancellation_signal& cancellation() { return cancellation_; }

 private:
  friend class ConnectionTable;
  // Made by the table only, which enters it in its list at once.
  struct Key {};

 public:
  ConnectionSlot(Key, std::shared_ptr<ConnectionTable> table, boost::asio::any_io_executor executor,
                 std::string peer);

 private:
  void post(StopKind kind);

  std::shared_ptr<ConnectionTable> table_;
  boost::asio::any_io_executor executor_;
  std::string peer_;  // empty for a listener
  std::function<void(StopKind)> onStop_;
  boost::asio::cancellation_signal cancellation_;
  std::atomic<bool> idle_ = true;
  std::atomic<bool> draining_ = false;
  std::atomic<std::int64_t> idleSince_;  // steady clock ticks
  std::list<ConnectionSlot*>::iterator entry_;
  bool counted_ = false;  // still counted in its peer's share
};

class ConnectionTable : public std::enable_shared_from_this<ConnectionTable> {
 public:
  static constexpr std::size_t kDefaultPerPeerLimit = 256;
  explicit ConnectionTable(std::size_t perPeerLimit = kDefaultPerPeerLimit)
      : perPeerLimit_(perPeerLimit) {}

  // At the accept, for a connection from `peer`: its slot, or nullptr when it is to be closed at
  // once (its peer already holds perPeerLimit connections and none of them is idle; when one is
  // idle, the oldest such is closed instead). After stop() every connection is refused.
  std::shared_ptr<ConnectionSlot> admit(const std::string& peer,
                                        const boost::asio::any_io_executor& executor);
  // A listener's slot: it stops accepting on any stop request.
  std::shared_ptr<ConnectionSlot> addListener(const boost::asio::any_io_executor& executor);

  // Delivers `kind` to every connection and listener. Safe from any thread.
  void stop(StopKind kind);
  // Waits until no connection is left, at most `bound`; true when none is.
  bool waitUntilEmpty(std::chrono::steady_clock::duration bound);
  std::size_t connections() const;

 private:
  friend class ConnectionSlot;
  void remove(ConnectionSlot& slot);

  const std::size_t perPeerLimit_;
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  std::list<ConnectionSlot*> slots_;
  std::unordered_map<std::string, std::size_t> perPeer_;
  std::size_t connections_ = 0;
  bool stopped_ = false;
};

}  // namespace ravo::http
