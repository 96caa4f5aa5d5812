#include "app/io_threads.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace ravo {
namespace {

constexpr unsigned kThreads = 3;

// One job on every context (the round-robin executor visits each once); their futures tell
// on which thread each ran.
std::vector<std::future<std::thread::id>> postToEachContext(IoThreads& threads) {
  std::vector<std::future<std::thread::id>> ran;
  for (unsigned i = 0; i < kThreads; ++i) {
    auto job = std::make_shared<std::promise<std::thread::id>>();
    ran.push_back(job->get_future());
    boost::asio::post(threads.nextConnectionExecutor(),
                      [job] { job->set_value(std::this_thread::get_id()); });
  }
  return ran;
}

TEST(IoThreads, WorkPostedBeforeStartWaitsAndThenRunsOnAThreadPerContext) {
  IoThreads threads(kThreads);
  auto ran = postToEachContext(threads);
  // The threads exist from the constructor on, yet serve nothing before start().
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (auto& job : ran)
    EXPECT_EQ(job.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  threads.start();
  std::set<std::thread::id> ids;
  for (auto& job : ran) {
    ASSERT_EQ(job.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ids.insert(job.get());
  }
  EXPECT_EQ(ids.size(), kThreads);
  EXPECT_FALSE(ids.contains(std::this_thread::get_id()));
  threads.stop();
}

TEST(IoThreads, StopWithoutStartEndsTheThreadsAndRunsNothing) {
  std::vector<std::future<std::thread::id>> ran;
  {
    IoThreads threads(kThreads);
    ran = postToEachContext(threads);
    threads.stop();
    threads.stop();  // the exit path may stop twice: the second finds nothing to do
  }
  // The jobs were destroyed unrun with their contexts.
  for (auto& job : ran) EXPECT_THROW(job.get(), std::future_error);
}

}  // namespace
}  // namespace ravo
