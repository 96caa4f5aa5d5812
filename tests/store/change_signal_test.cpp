/*
 * Tests a one-shot signal that coroutines wait on with a timeout. Waiters are spawned on an
 * io_context, the signal is fired, cancelled or left alone, and the completion handler stores how
 * each wait ended. Most tests drive the context by hand on one thread, while the last one races a
 * firing thread against the I/O thread.
 */
#include "store/change_signal.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <optional>
#include <thread>

namespace ravo {
namespace {

namespace asio = boost::asio;
using Result = ChangeSignal::WaitResult;

// Long enough never to end a wait in a passing test; a lost wake-up shows as `timedOut`.
constexpr auto kLong = std::chrono::seconds(60);

// Builds a completion handler that writes into the caller's slot, which must outlive the run. An
// exception from the coroutine is rethrown out of poll() or run() and so fails the test.
auto store(std::optional<Result>& slot) {
  return [&slot](std::exception_ptr error, Result result) {
    if (error) std::rethrow_exception(error);
    slot = result;
  };
}

TEST(ChangeSignal, OneFireWakesEveryWaiter) {
  asio::io_context io;
  ChangeSignal signal;
  std::optional<Result> first, second;
  asio::co_spawn(io, signal.wait(kLong), store(first));
  asio::co_spawn(io, signal.wait(kLong), store(second));
  // poll() runs only what is ready and does not sit out the 60 second timers, so it returns with
  // both coroutines suspended.
  io.poll();  // both are now waiting
  ASSERT_FALSE(first || second);

  signal.fire();
  io.run();
  EXPECT_EQ(first, Result::fired);
  EXPECT_EQ(second, Result::fired);
}

TEST(ChangeSignal, WaitAfterFireReturnsAtOnce) {
  asio::io_context io;
  ChangeSignal signal;
  // Firing twice is harmless, and the signal stays fired, so a wait that begins later must not
  // block.
  signal.fire();
  signal.fire();
  EXPECT_TRUE(signal.fired());
  std::optional<Result> result;
  asio::co_spawn(io, signal.wait(kLong), store(result));
  io.run();
  EXPECT_EQ(result, Result::fired);
}

TEST(ChangeSignal, WaitEndsAtItsTimeout) {
  asio::io_context io;
  ChangeSignal signal;
  std::optional<Result> result;
  asio::co_spawn(io, signal.wait(std::chrono::milliseconds(1)), store(result));
  io.run();
  EXPECT_EQ(result, Result::timedOut);
  EXPECT_FALSE(signal.fired());
}

TEST(ChangeSignal, CancellingTheCoroutineEndsTheWait) {
  asio::io_context io;
  ChangeSignal signal;
  asio::cancellation_signal clientGone;
  std::optional<Result> cancelled, other;
  asio::co_spawn(io, signal.wait(kLong),
                 asio::bind_cancellation_slot(clientGone.slot(), store(cancelled)));
  asio::co_spawn(io, signal.wait(kLong), store(other));
  io.poll();

  // Cancellation arrives as a result value, not as an exception, which store() would rethrow.
  clientGone.emit(asio::cancellation_type::terminal);
  io.poll();
  EXPECT_EQ(cancelled, Result::cancelled);
  EXPECT_FALSE(other) << "only the cancelled coroutine stops waiting";

  signal.fire();
  io.run();
  EXPECT_EQ(other, Result::fired);
}

TEST(ChangeSignal, FireFromAnotherThreadWakesWaitersOnStrandsAndOnThePool) {
  // Waiters start, register and wake on the I/O thread while the fire comes from a third
  // thread, at every point of their start-up.
  constexpr int kRounds = 200;
  constexpr int kWaiters = 8;
  for (int round = 0; round < kRounds; ++round) {
    asio::io_context io;
    auto signal = std::make_shared<ChangeSignal>();
    std::atomic<int> woken{0};
    std::atomic<int> wrong{0};
    for (int i = 0; i < kWaiters; ++i) {
      // Odd waiters each get a strand of their own and even ones use the context directly, giving
      // four of each per round.
      auto executor = i % 2 ? asio::any_io_executor(asio::make_strand(io))
                            : asio::any_io_executor(io.get_executor());
      asio::co_spawn(executor, signal->wait(kLong), [&](std::exception_ptr e, Result r) {
        // The handler only counts. The counters live in this round's scope, and both threads are
        // joined before they are read.
        if (e || r != Result::fired) ++wrong;
        ++woken;
      });
    }
    // The waiters are spawned before this thread starts, so run() finds work and returns only once
    // they have all finished.
    std::thread ioThread([&] { io.run(); });
    std::thread firing([&] { signal->fire(); });
    firing.join();
    ioThread.join();
    ASSERT_EQ(woken, kWaiters);
    ASSERT_EQ(wrong, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace ravo
