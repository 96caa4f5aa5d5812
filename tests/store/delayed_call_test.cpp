/*
 * Checks the timer-backed delayed call, which holds at most one pending action: scheduling
 * replaces it and destruction drops it. Actions run on the io_context's thread and append to a
 * list that shows which calls survived.
 */
#include "store/delayed_call.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

namespace ravo {
namespace {

TEST(TimerDelayedCall, ReschedulingReplacesThePendingCall) {
  boost::asio::io_context io;
  auto call = makeTimerDelayedCall(io.get_executor());
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) {
    call->schedule(std::chrono::milliseconds(1), [&ran, i] { ran.push_back(i); });
  }
  io.run();
  EXPECT_EQ(ran, std::vector<int>{4});

  call->schedule(std::chrono::milliseconds(0), [&ran] { ran.push_back(5); });
  // The first run() ended for lack of work and left the context stopped, so it must be restarted
  // before it runs anything more.
  io.restart();
  io.run();
  EXPECT_EQ(ran, (std::vector<int>{4, 5}));
}

TEST(TimerDelayedCall, ScheduleFromAnotherThreadAlwaysRunsTheLastCall) {
  boost::asio::io_context io;
  // Without the guard run() could return before the other thread has scheduled its first call.
  auto work = boost::asio::make_work_guard(io);
  auto call = makeTimerDelayedCall(io.get_executor());
  constexpr int kCalls = 200;
  std::vector<int> ran;  // written on the I/O thread only
  std::thread ioThread([&] { io.run(); });
  std::thread scheduling([&] {
    for (int i = 0; i < kCalls; ++i) {
      call->schedule(std::chrono::milliseconds(i % 3), [&ran, i] { ran.push_back(i); });
    }
  });
  scheduling.join();
  work.reset();
  ioThread.join();
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran.back(), kCalls - 1);
  // Calls may be skipped, but those that run keep their order.
  EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
  EXPECT_EQ(std::adjacent_find(ran.begin(), ran.end()), ran.end()) << "a call ran twice";
}

TEST(TimerDelayedCall, DestroyingDropsThePendingCall) {
  boost::asio::io_context io;
  bool ran = false;
  // The temporary object dies at the end of this statement, before the context runs.
  makeTimerDelayedCall(io.get_executor())->schedule(std::chrono::milliseconds(0), [&] {
    ran = true;
  });
  io.run();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace ravo
