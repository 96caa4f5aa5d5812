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
// connection, re-armed for each wait. An expiry already queued when the deadline is disarmed or
// destroyed must do nothing: it carries the generation it was armed in, and the state it checks
// outlives the connection.
class Deadline {
 public:
  explicit Deadline(asio::ip::tcp::socket& socket)
      : state_(std::make_shared<State>(socket.get_executor(), &socket)) {}
  ~Deadline() {
    disarm();
    state_->socket = nullptr;
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  void arm(std::chrono::steady_clock::time_point at) {
    disarm();
    state_->expired = false;
    state_->timer.expires_at(at);
    state_->timer.async_wait(
        [state = state_, generation = state_->generation](boost::system::error_code ec) {
          if (ec || generation != state->generation || !state->socket) return;
          state->expired = true;
          boost::system::error_code ignored;
          state->socket->close(ignored);
        });
  }
  void disarm() {
    ++state_->generation;
    state_->timer.cancel();
  }
  bool expired() const { return state_->expired; }

 private:
  struct State {
    State(const asio::any_io_executor& executor, asio::ip::tcp::socket* s)
        : timer(executor), socket(s) {}
    asio::steady_timer timer;
    asio::ip::tcp::socket* socket;
    std::uint64_t generation = 0;
    bool expired = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace ravo::http
