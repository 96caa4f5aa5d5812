#include "store/change_signal.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/consign.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ravo {

namespace asio = boost::asio;
using Timer = asio::steady_timer;

boost::asio::awaitable<ChangeSignal::WaitResult> ChangeSignal::wait(
    std::chrono::steady_clock::duration timeout) {
  const asio::cancellation_state before = co_await asio::this_coro::cancellation_state;
  // A coroutine that is already cancelled would throw at its next operation.
  if (before.cancelled() != asio::cancellation_type::none) co_return WaitResult::cancelled;
  if (fired()) co_return WaitResult::fired;

  // The timer is made on the waiting coroutine's executor inside the initiation, and the wait
  // keeps it alive, so the coroutine's frame (kept while its client waits) holds neither.
  // The timer is registered only once its wait has started, so a cancel posted by fire() can
  // never arrive before the wait and be lost; a fire in between is caught under the lock.
  // A named local, not a temporary: g++ 12 destroys a lambda temporary twice when it is an
  // argument inside a co_await expression.
  auto startWaiting = [this, timeout](auto handler) {
    auto timer = std::make_shared<Timer>(asio::get_associated_executor(handler), timeout);
    timer->async_wait(asio::consign(std::move(handler), timer));
    std::lock_guard lock(mutex_);
    if (fired_) {
      timer->cancel();
      return;
    }
    if (waiters_.size() >= pruneAt_) {
      std::erase_if(waiters_, [](const auto& waiter) { return waiter.expired(); });
      pruneAt_ = std::max<std::size_t>(64, 2 * waiters_.size());
    }
    waiters_.push_back(timer);
  };
  auto token = asio::as_tuple(asio::use_awaitable);
  co_await asio::async_initiate<decltype(token), void(boost::system::error_code)>(startWaiting,
                                                                                  token);

  // Not the wait's error code: an expiry can race with a fire, and the fire wins.
  const asio::cancellation_state after = co_await asio::this_coro::cancellation_state;
  if (after.cancelled() != asio::cancellation_type::none) co_return WaitResult::cancelled;
  co_return fired() ? WaitResult::fired : WaitResult::timedOut;
}

void ChangeSignal::fire() {
  std::vector<std::shared_ptr<Timer>> live;
  {
    std::lock_guard lock(mutex_);
    if (fired_) return;
    fired_ = true;
    for (const auto& waiter : waiters_) {
      if (auto timer = waiter.lock()) live.push_back(std::move(timer));
    }
    waiters_.clear();
  }
  // A timer may only be touched on its own executor: one post per executor wakes all of its
  // waiters, rather than one post (and one lock on that thread's queue) per waiter.
  std::vector<std::pair<asio::any_io_executor, std::vector<std::shared_ptr<Timer>>>> byExecutor;
  for (auto& timer : live) {
    const auto executor = timer->get_executor();
    auto group = std::find_if(byExecutor.begin(), byExecutor.end(),
                              [&](const auto& g) { return g.first == executor; });
    if (group == byExecutor.end()) group = byExecutor.insert(byExecutor.end(), {executor, {}});
    group->second.push_back(std::move(timer));
  }
  for (auto& [executor, timers] : byExecutor) {
    asio::post(executor, [timers = std::move(timers)] {
      for (const auto& timer : timers) timer->cancel();
    });
  }
}

bool ChangeSignal::fired() const {
  std::lock_guard lock(mutex_);
  return fired_;
}

}  // namespace ravo
