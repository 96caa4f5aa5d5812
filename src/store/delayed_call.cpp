#include "store/delayed_call.hpp"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>

namespace ravo {
namespace {

namespace asio = boost::asio;

class TimerDelayedCall final : public DelayedCall {
 public:
  explicit TimerDelayedCall(asio::any_io_executor executor)
      : state_(std::make_shared<State>(asio::make_strand(std::move(executor)))) {}

  // A pending call is dropped. Its action must not be running at this moment.
  ~TimerDelayedCall() override { state_->dropped = true; }

  // Called from any thread, under the caller's locks: the timer itself is touched only on the
  // strand.
  void schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
    asio::post(state_->strand, [state = state_, delay, action = std::move(action)]() mutable {
      const std::uint64_t generation = ++state->generation;
      state->timer.expires_after(delay);  // cancels the pending wait
      state->timer.async_wait(
          [state, generation, action = std::move(action)](const boost::system::error_code& ec) {
            // An expiry already queued when a newer schedule re-armed the timer is stale.
            if (!ec && generation == state->generation && !state->dropped) action();
          });
    });
  }

 private:
  struct State {
    explicit State(asio::strand<asio::any_io_executor> s) : strand(s), timer(strand) {}
    asio::strand<asio::any_io_executor> strand;
    asio::steady_timer timer;
    std::uint64_t generation = 0;  // strand only
    std::atomic<bool> dropped{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<DelayedCall> makeTimerDelayedCall(boost::asio::any_io_executor executor) {
  return std::make_unique<TimerDelayedCall>(std::move(executor));
}

}  // namespace ravo
