#include "http/burst_heap_release.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

namespace ravo::http {
namespace {

using namespace std::chrono_literals;

struct Counted {
  boost::asio::io_context io;
  int releases = 0;
  std::shared_ptr<BurstHeapRelease> release = std::make_shared<BurstHeapRelease>(
      io.get_executor(), BurstHeapRelease::Settings{8, 5ms}, [this] { ++releases; });

  void handshakes(int count) {
    for (int i = 0; i < count; ++i) release->handshakeEnded();
  }
  // Runs until no watch is left: the io_context has nothing else to do.
  void settle() {
    io.restart();
    io.run();
  }
};

TEST(BurstHeapRelease, HandshakesBelowABurstAreLeftToThePeriodicRelease) {
  Counted c;
  c.handshakes(7);
  c.settle();
  EXPECT_EQ(c.releases, 0);
}

TEST(BurstHeapRelease, ABurstFromManyThreadsReleasesOnceItIsOver) {
  Counted c;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&c] { c.handshakes(50); });
  threads.clear();
  c.settle();
  EXPECT_EQ(c.releases, 1);
}

TEST(BurstHeapRelease, EachBurstCountsFromTheLastRelease) {
  Counted c;
  c.handshakes(8);
  c.settle();
  ASSERT_EQ(c.releases, 1);
  // Seven more are no burst of their own; the eighth makes one.
  c.handshakes(7);
  c.settle();
  EXPECT_EQ(c.releases, 1);
  c.handshakes(1);
  c.settle();
  EXPECT_EQ(c.releases, 2);
}

}  // namespace
}  // namespace ravo::http
