#include "http/h2_exchange.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ravo::http {
namespace {

// Appends, prepared writes and takes of random sizes against a plain string: every byte comes
// out once, in order, across the shifts and regrowths of the block.
TEST(ByteQueueTest, KeepsOrderAcrossShiftsAndGrowth) {
  std::mt19937 random(11);
  ByteQueue queue;
  std::string expected;
  std::string taken;
  char next = 0;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t n = random() % 40000;
    switch (random() % 3) {
      case 0: {
        std::string piece(n, '\0');
        for (auto& c : piece) c = next++;
        queue.append(piece);
        expected += piece;
        break;
      }
      case 1: {
        const auto room = queue.prepare(n);
        const std::size_t used = n == 0 ? 0 : random() % (n + 1);
        for (std::size_t i = 0; i < used; ++i) expected.push_back(room[i] = next++);
        queue.commit(used);
        break;
      }
      default: {
        std::string out(n, '\0');
        out.resize(queue.take(out));
        taken += out;
      }
    }
    ASSERT_EQ(queue.size(), expected.size() - taken.size());
  }
  std::string rest(queue.size(), '\0');
  queue.take(rest);
  EXPECT_TRUE(taken + rest == expected);
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace ravo::http
