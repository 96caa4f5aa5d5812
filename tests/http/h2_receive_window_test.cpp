#include "http/h2_receive_window.hpp"

#include <gtest/gtest.h>

namespace ravo::http {
namespace {

constexpr std::int32_t kWindow = ReceiveWindow::kInitialStream;
constexpr std::uint64_t kHalfWindow = kWindow / 2;

TEST(ReceiveWindowTest, GrowsOnlyWhenTheWindowAndNotTheHandlersHoldsThePeerBack) {
  struct Case {
    const char* what;
    std::uint64_t sample;
    std::size_t mostUnconsumed;
    bool grows;
  };
  for (const Case& c : {
           Case{"a whole window per round trip", kWindow, 0, true},
           Case{"half of it", kHalfWindow, 0, true},
           Case{"just below half", kHalfWindow - 1, 0, false},
           Case{"the link, not the window, is the limit", kWindow / 8, 0, false},
           Case{"handlers holding a quarter keep up", kWindow, kWindow / 4, true},
           Case{"handlers holding more lag: the disk is the limit", kWindow, kWindow / 4 + 1,
                false},
           Case{"a loopback upload the disk paces", kWindow / 100, kWindow, false},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(windowHoldsPeerBack(c.sample, c.mostUnconsumed, kWindow), c.grows);
  }
}

// One probe: submitted at `now`, sent once `body` bytes have arrived, answered after `sample`
// more while the handlers held at most `unconsumed`.
bool probe(ReceiveWindow& window, ReceiveWindow::Clock::time_point now, std::uint64_t& body,
           std::uint64_t sample, std::size_t unconsumed = 0) {
  if (!window.wantsProbe(now, 0)) return false;
  window.probeSubmitted(now);
  window.probeSent(body);
  window.observe(unconsumed);
  body += sample;
  return window.probeAnswered(body, now);
}

TEST(ReceiveWindowTest, DoublesUpToItsCapAndThenStopsProbing) {
  ReceiveWindow window;
  auto now = ReceiveWindow::Clock::now();
  std::uint64_t body = 0;
  for (const auto& [stream, connection] :
       {std::pair{16 << 20, 32 << 20}, std::pair{32 << 20, 64 << 20},
        std::pair{64 << 20, 128 << 20}}) {
    ASSERT_TRUE(probe(window, now, body, static_cast<std::uint64_t>(window.stream())));
    EXPECT_EQ(window.stream(), stream);
    EXPECT_EQ(window.connection(), connection);
    // The next probe waits its turn.
    EXPECT_FALSE(window.wantsProbe(now + ReceiveWindow::kProbeGap / 2, 0));
    now += ReceiveWindow::kProbeGap;
  }
  EXPECT_EQ(window.stream(), ReceiveWindow::kMaxStream);
  EXPECT_EQ(window.connection(), ReceiveWindow::kMaxConnection);
  EXPECT_FALSE(window.wantsProbe(now + std::chrono::hours(1), 0));
}

TEST(ReceiveWindowTest, LaggingHandlersNeitherProbeNorGrow) {
  ReceiveWindow window;
  const auto now = ReceiveWindow::Clock::now();
  std::uint64_t body = 0;
  EXPECT_FALSE(window.wantsProbe(now, kWindow / 2));
  // A lag that starts while the probe is out counts too.
  EXPECT_FALSE(probe(window, now, body, kWindow, kWindow));
  EXPECT_EQ(window.stream(), kWindow);
  EXPECT_EQ(window.connection(), ReceiveWindow::kInitialConnection);
}

TEST(ReceiveWindowTest, OneProbeAtATimeAndStrayAnswersAreIgnored) {
  ReceiveWindow window;
  const auto now = ReceiveWindow::Clock::now();
  // An answer nobody asked for, or one that overtakes its own probe's send, measures nothing.
  EXPECT_FALSE(window.probeAnswered(kWindow, now));
  window.probeSubmitted(now);
  EXPECT_FALSE(window.probeAnswered(kWindow, now));
  // A probe the peer never answers is the last one.
  window.probeSent(0);
  EXPECT_FALSE(window.wantsProbe(now + std::chrono::hours(1), 0));
  EXPECT_EQ(window.stream(), kWindow);
}

}  // namespace
}  // namespace ravo::http
