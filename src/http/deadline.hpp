#pragma once
// A time limit on a connection's wait (a request head, an idle keep-alive connection, a drain).
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>

namespace ravo::http {

namespace asio = boost::asio;

// Closes the socket when a deadline passes; a closed socket ends the pending read. One per
// connection, re-armed for each wait. The timer exists only while armed: a connection whose
// request is being handled (a long poll may wait for minutes) holds none. An expiry already
// queued when the deadline is re-armed, disarmed or destroyed must do nothing: it carries the
// generation it was armed in, and the state it checks outlives the connection.
class Deadline {
 public:
  explicit Deadline(asio::ip::tcp::socket& socket) : socket_(socket) {}
  ~Deadline() { disarm(); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  void arm(std::chrono::steady_clock::time_point at) {
    if (state_) {
      ++state_->generation;
      state_->timer.cancel();
    } else {
      state_ = std::make_shared<State>(socket_.get_executor(), this);
    }
    expired_ = false;
    state_->timer.expires_at(at);
    state_->timer.async_wait(
        [state = state_, generation = state_->generation](boost::system::error_code ec) {
          if (ec || generation != state->generation || !state->owner) return;
          state->owner->expired_ = true;
          boost::system::error_code ignored;
          state->owner->socket_.close(ignored);
        });
  }
  void disarm() {
    if (!state_) return;
    state_->owner = nullptr;
    state_->timer.cancel();
    state_.reset();
  }
  bool expired() const { return expired_; }

 private:
  struct State {
    State(const asio::any_io_executor& executor, Deadline* d) : timer(executor), owner(d) {}
    asio::steady_timer timer;
    Deadline* owner;
    std::uint64_t generation = 0;
  };
  asio::ip::tcp::socket& socket_;
  std::shared_ptr<State> state_;
  bool expired_ = false;
};

}  // namespace ravo::http
