#pragma once
// Wakes the one coroutine that waits on it, without a timer (arming and cancelling timers costs
// a timerfd call each time, several per TLS record on a busy stream).
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/system/error_code.hpp>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ravo::http {

namespace asio = boost::asio;

class Wakeup;

// A parked waiter is in no queue of the I/O context, so the context's shutdown cannot destroy it
// as it does queued operations; and the waiter's coroutine frame usually owns the Wakeup it waits
// on (through the connection or the stream), a cycle nothing else would free. This service
// destroys the parked waiters when the context shuts down.
class WakeupRegistry final : public asio::execution_context::service {
 public:
  using key_type = WakeupRegistry;
  inline static asio::execution_context::id id;

  explicit WakeupRegistry(asio::execution_context& context) : service(context) {}

  void add(Wakeup* wakeup);
  void remove(Wakeup* wakeup);

 private:
  void shutdown() override;

  std::mutex mutex_;
  // The live Wakeups, linked through themselves: a stream's Wakeup costs no allocation here.
  Wakeup* first_ = nullptr;
};

// A notify() with no waiter is kept for the next wait. Completions are posted, never run inside
// notify(), so notify() is safe inside an nghttp2 callback. Cancelling the waiter (its
// cancellation slot) completes the wait with operation_aborted. One strand only.
class Wakeup {
 public:
  explicit Wakeup(const asio::any_io_executor& executor)
      : executor_(executor),
        registry_(
            asio::use_service<WakeupRegistry>(asio::query(executor, asio::execution::context))) {
    registry_.add(this);
  }
  ~Wakeup() {
    registry_.remove(this);
    if (slot_.is_connected()) slot_.clear();
  }
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  template <class Token>
  auto asyncWait(Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code)>(
        [this](auto handler) {
          if (pending_) {
            pending_ = false;
            asio::post(executor_, [h = std::move(handler)]() mutable {
              std::move(h)(boost::system::error_code{});
            });
            return;
          }
          slot_ = asio::get_associated_cancellation_slot(handler);
          handler_.emplace(std::move(handler));
          work_.emplace(executor_);
          if (slot_.is_connected()) {
            slot_.assign([this](asio::cancellation_type) {
              complete(asio::error::operation_aborted, false);
            });
          }
        },
        token);
  }

  void notify() {
    if (handler_) {
      complete({}, true);
    } else {
      pending_ = true;
    }
  }

 private:
  friend class WakeupRegistry;

  // `clearSlot` is false inside the slot's own handler, which must not destroy itself.
  void complete(boost::system::error_code ec, bool clearSlot) {
    if (!handler_) return;
    if (clearSlot && slot_.is_connected()) slot_.clear();
    slot_ = {};
    work_.reset();
    asio::post(executor_, [h = std::move(*handler_), ec]() mutable { std::move(h)(ec); });
    handler_.reset();
  }

  asio::any_io_executor executor_;
  WakeupRegistry& registry_;
  // In an optional: Boost 1.81's move assignment of any_completion_handler recurses for ever.
  std::optional<asio::any_completion_handler<void(boost::system::error_code)>> handler_;
  asio::cancellation_slot slot_;
  std::optional<asio::executor_work_guard<asio::any_io_executor>> work_;
  bool pending_ = false;
  Wakeup* previous_ = nullptr;  // in the registry's list
  Wakeup* next_ = nullptr;
};

inline void WakeupRegistry::add(Wakeup* wakeup) {
  std::lock_guard lock(mutex_);
  wakeup->next_ = first_;
  if (first_) first_->previous_ = wakeup;
  first_ = wakeup;
}

inline void WakeupRegistry::remove(Wakeup* wakeup) {
  std::lock_guard lock(mutex_);
  if (wakeup->previous_) {
    wakeup->previous_->next_ = wakeup->next_;
  } else {
    first_ = wakeup->next_;
  }
  if (wakeup->next_) wakeup->next_->previous_ = wakeup->previous_;
  wakeup->previous_ = wakeup->next_ = nullptr;
}

// The waiters are taken out first and destroyed after, without the lock: destroying one destroys
// the frames that own other Wakeups.
inline void WakeupRegistry::shutdown() {
  std::vector<asio::any_completion_handler<void(boost::system::error_code)>> parked;
  {
    std::lock_guard lock(mutex_);
    for (Wakeup* wakeup = first_; wakeup; wakeup = wakeup->next_) {
      if (!wakeup->handler_) continue;
      if (wakeup->slot_.is_connected()) wakeup->slot_.clear();
      wakeup->slot_ = {};
      wakeup->work_.reset();
      parked.push_back(std::move(*wakeup->handler_));
      wakeup->handler_.reset();
    }
  }
}

}  // namespace ravo::http
