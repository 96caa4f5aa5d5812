#include "http/h2_receive_window.hpp"

#include <algorithm>

namespace ravo::http {
namespace {

// Handlers that hold less than a quarter of the stream window keep up with what arrives.
bool handlersKeepUp(std::size_t unconsumed, std::int32_t streamWindow) {
  return unconsumed <= static_cast<std::size_t>(streamWindow) / 4;
}

}  // namespace

// Consumed bytes go back to the peer once they make half a window (nghttp2's rule), so a peer the
// window holds back has at least half of it out at any time; one with less out is held back by
// the link alone.
bool windowHoldsPeerBack(std::uint64_t sample, std::size_t mostUnconsumed,
                         std::int32_t streamWindow) {
  return 2 * sample >= static_cast<std::uint64_t>(streamWindow) &&
         handlersKeepUp(mostUnconsumed, streamWindow);
}

bool ReceiveWindow::wantsProbe(Clock::time_point now, std::size_t unconsumed) const {
  return probe_ == Probe::none && stream_ < kMaxStream && now - lastProbe_ >= kProbeGap &&
         handlersKeepUp(unconsumed, stream_);
}

void ReceiveWindow::probeSubmitted(Clock::time_point now) {
  probe_ = Probe::submitted;
  lastProbe_ = now;
  mostUnconsumed_ = 0;
}

void ReceiveWindow::probeSent(std::uint64_t bodyBytes) {
  if (probe_ != Probe::submitted) return;
  probe_ = Probe::sent;
  bytesAtSend_ = bodyBytes;
}

void ReceiveWindow::observe(std::size_t unconsumed) {
  if (probe_ != Probe::none) mostUnconsumed_ = std::max(mostUnconsumed_, unconsumed);
}

bool ReceiveWindow::probeAnswered(std::uint64_t bodyBytes, Clock::time_point now) {
  if (probe_ != Probe::sent) return false;
  probe_ = Probe::none;
  lastProbe_ = now;
  if (!windowHoldsPeerBack(bodyBytes - bytesAtSend_, mostUnconsumed_, stream_)) return false;
  stream_ = std::min(2 * stream_, kMaxStream);
  connection_ = std::min(2 * connection_, kMaxConnection);
  return true;
}

}  // namespace ravo::http
