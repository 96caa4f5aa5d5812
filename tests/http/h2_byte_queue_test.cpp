#include "http/h2_exchange.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::http {
namespace {

constexpr std::size_t kFirst = ByteQueue::kFirstBlock;
constexpr std::size_t kBlock = ByteQueue::kBlockSize;

// One step on the queue: append n bytes, prepare n and keep `keep` of them, take up to n, clear.
struct Step {
  enum Kind { kAppend, kPrepare, kTake, kClear } kind;
  std::size_t n = 0;
  std::size_t keep = 0;
};

Step append(std::size_t n) {
  return {Step::kAppend, n};
}
Step prepare(std::size_t n, std::size_t keep) {
  return {Step::kPrepare, n, keep};
}
Step take(std::size_t n) {
  return {Step::kTake, n};
}
Step clear() {
  return {Step::kClear};
}

// Byte i of all ever put in is i % 251, a period no block size shares, so what a take must give
// follows from two counts: bytes put in and bytes taken (or cleared) so far.
char byteAt(std::size_t index) {
  return static_cast<char>(index % 251);
}

void expectNext(std::string_view out, std::size_t& consumed) {
  std::size_t i = 0;
  while (i < out.size() && out[i] == byteAt(consumed + i)) ++i;
  ASSERT_EQ(i, out.size()) << "wrong byte " << consumed + i << " of the stream";
  consumed += out.size();
}

// Runs the steps; every take must give the oldest bytes in order, and the size must agree after
// every step.
void runSteps(const std::vector<Step>& steps) {
  ByteQueue queue;
  std::size_t produced = 0;
  std::size_t consumed = 0;
  auto fill = [&](std::span<char> room) {
    for (char& c : room) c = byteAt(produced++);
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = steps[i];
    switch (step.kind) {
      case Step::kAppend: {
        std::string bytes(step.n, '\0');
        fill(bytes);
        queue.append(bytes);
        break;
      }
      case Step::kPrepare: {
        const auto room = queue.prepare(step.n);
        ASSERT_EQ(room.size(), step.n);
        fill(room.first(step.keep));
        queue.commit(step.keep);
        break;
      }
      case Step::kTake: {
        std::string out(step.n, '\0');
        out.resize(queue.take(out));
        ASSERT_EQ(out.size(), std::min(step.n, produced - consumed));
        expectNext(out, consumed);
        break;
      }
      case Step::kClear:
        queue.clear();
        consumed = produced;
        break;
    }
    ASSERT_EQ(queue.size(), produced - consumed);
    ASSERT_EQ(queue.empty(), produced == consumed);
  }
  std::string rest(produced - consumed + 1, '\0');
  rest.resize(queue.take(rest));
  ASSERT_EQ(rest.size(), produced - consumed);
  expectNext(rest, consumed);
  EXPECT_TRUE(queue.empty());
}

TEST(ByteQueueTest, KeepsOrderAcrossBlocks) {
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"exactly the first block, then one more byte",
       {append(kFirst), append(1), take(kFirst), take(kFirst)}},
      {"one append over several blocks, taken in odd pieces",
       {append(3 * kBlock + 1), take(1000), take(kBlock), take(kBlock + 7)}},
      {"appends ending one short of, on and past block ends",
       {append(kFirst - 1), append(2), append(2 * kFirst - 1), append(kBlock), take(kFirst + 1),
        append(kBlock + 1), take(3 * kBlock)}},
      {"a full window, drained and filled again",
       {append(8 * 1024 * 1024), take(8 * 1024 * 1024 - 1), append(kBlock), take(1),
        append(3 * kBlock), take(2 * kBlock)}},
      {"prepare bigger than a block, kept whole and in part",
       {prepare(2 * kBlock, 2 * kBlock), append(5), prepare(kBlock + 3, kBlock), take(kBlock)}},
      {"prepare that keeps nothing, then a bigger one",
       {append(10), prepare(kFirst, 0), prepare(kBlock, 100), prepare(4 * kBlock, 0),
        append(kFirst), take(50)}},
      {"prepare, commit and take interleaved at the outbox's sizes",
       {prepare(128 * 1024, 32 * 1024), take(16 * 1024), prepare(96 * 1024, 96 * 1024),
        take(100 * 1024), append(300), prepare(128 * 1024, 128 * 1024), take(16 * 1024),
        take(16 * 1024), prepare(32 * 1024, 10), take(kBlock)}},
      {"emptied by takes, then used again",
       {append(kFirst + 10), take(kFirst + 10), append(20), take(5), prepare(kBlock, kBlock)}},
      {"clear with bytes in several blocks, then used again",
       {append(2 * kBlock + 5), take(3), clear(), append(7), prepare(kBlock, 9), take(10)}},
      {"clear when empty, twice", {clear(), clear(), append(1)}},
      {"take from an empty queue and nothing at all", {take(10), append(3), take(0)}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    runSteps(steps);
  }
}

// Appends, prepared writes and takes of random sizes against a plain string: every byte comes
// out once, in order, whatever the mix of block ends, spare reuse and partial commits.
TEST(ByteQueueTest, KeepsOrderUnderRandomUse) {
  std::mt19937 random(11);
  std::vector<Step> steps;
  for (int i = 0; i < 5000; ++i) {
    const std::size_t n = random() % (2 * kBlock + 1000);
    switch (random() % 3) {
      case 0:
        steps.push_back(append(n));
        break;
      case 1:
        steps.push_back(prepare(n, n == 0 ? 0 : random() % (n + 1)));
        break;
      default:
        steps.push_back(take(n));
    }
  }
  runSteps(steps);
}

}  // namespace
}  // namespace ravo::http
