#include "http/deadline.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <functional>
#include <optional>
#include <thread>

namespace ravo::http {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `then` after `hops` trips through the context's queue.
void afterHops(asio::io_context& io, int hops, std::function<void()> then) {
  asio::post(io, [&io, hops, then = std::move(then)]() mutable {
    if (hops == 0) return then();
    afterHops(io, hops - 1, std::move(then));
  });
}

// A deadline passes while the connection's strand is busy, and the request head arrives in that
// same turn: the deadline is disarmed, re-armed for the next wait (the end of a response) or
// destroyed (the connection ends) while the expiry's completion may already be queued behind it,
// where cancel() no longer reaches it. Which one depends on where the reactor's turn falls in the
// queue, so every position is tried.
TEST(Deadline, AnExpiryAlreadyQueuedWhenDisarmedReArmedOrDestroyedDoesNothing) {
  enum class Then { disarm, rearm, destroy };
  for (const Then then : {Then::disarm, Then::rearm, Then::destroy}) {
    for (int hops = 0; hops < 4; ++hops) {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      socket.open(asio::ip::tcp::v4());
      std::optional<Deadline> deadline(std::in_place, socket);
      afterHops(io, hops, [&] {
        deadline->arm(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        asio::post(io, [&] {
          if (then == Then::destroy) return deadline.reset();
          if (then == Then::disarm) deadline->disarm();
          deadline->arm(Clock::now() + std::chrono::hours(1));
          afterHops(io, 4, [&] { deadline.reset(); });
        });
      });
      io.run();
      EXPECT_TRUE(socket.is_open()) << "case " << static_cast<int>(then) << " after " << hops;
    }
  }
}

TEST(Deadline, ClosesTheSocketWhenItPasses) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.open(asio::ip::tcp::v4());
  Deadline deadline(socket);
  deadline.arm(Clock::now() + std::chrono::milliseconds(20));
  io.run();
  EXPECT_FALSE(socket.is_open());
  // The reader sees the expiry after it has disarmed the deadline.
  deadline.disarm();
  EXPECT_TRUE(deadline.expired());
}

}  // namespace
}  // namespace ravo::http
