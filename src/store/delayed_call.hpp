#pragma once
// A replaceable one-shot timer: schedule() cancels what was pending and arms a new call. The store
// debounces its writes with it; tests drive it by hand.
#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace ravo {

class DelayedCall {
 public:
  virtual ~DelayedCall() = default;
  // Called from any thread with the store lock held: the action must run later, never inside.
  virtual void schedule(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// Runs the action on `executor` when the delay has passed. Destroy it before the executor's
// context, while no action is running.
std::unique_ptr<DelayedCall> makeTimerDelayedCall(boost::asio::any_io_executor executor);

}  // namespace ravo
