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
  virtual void schedule(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// Runs the action on `executor` when the delay has passed.
std::unique_ptr<DelayedCall> makeTimerDelayedCall(boost::asio::any_io_executor executor);

}  // namespace ravo
