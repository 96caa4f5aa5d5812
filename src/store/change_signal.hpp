#pragma once
// A one-shot broadcast: fire() wakes every coroutine waiting at that moment, and a coroutine that
// starts waiting after it returns at once. The store replaces it with a fresh one at each change.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace ravo {

class ChangeSignal {
 public:
  enum class WaitResult { fired, timedOut, cancelled };

  // Waits on the calling coroutine's executor for fire() or `timeout`. Holds no thread. The
  // coroutine's cancellation (its client went away) ends the wait with `cancelled`.
  boost::asio::awaitable<WaitResult> wait(std::chrono::steady_clock::duration timeout);

  // Safe from any thread.
  void fire();
  bool fired() const;

 private:
  mutable std::mutex mutex_;
  bool fired_ = false;
  std::vector<std::weak_ptr<boost::asio::steady_timer>> waiters_;
  // Waiters that left (their clients went away) are dropped when the list reaches this size,
  // which then doubles the live count: each registration costs O(1) on average, not a scan.
  std::size_t pruneAt_ = 64;
};

}  // namespace ravo
