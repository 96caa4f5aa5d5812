#pragma once
// How far an HTTP/2 peer may send request bodies ahead of the handlers.
//
// The windows start where a loopback upload, which the disk paces, keeps flat memory, and grow
// with the link: a PING measures the body bytes that arrive in one round trip. Its answer queues
// behind what the peer has already sent (socket buffers, the path), so the sample is what the
// peer had out; when that is a good part of the window and the handlers kept up over the round
// trip, the window, not the link or the disk, is the limit, and the windows double up to a cap.
// A handler that lags stops the growth (and the probing), so the disk's pace never buys memory.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ravo::http {

// True when one round trip's body bytes (`sample`) say the stream window holds the peer back:
// the sample is at least half the window while the bytes the handlers had not taken stayed small.
bool windowHoldsPeerBack(std::uint64_t sample, std::size_t mostUnconsumed,
                         std::int32_t streamWindow);

class ReceiveWindow {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::int32_t kInitialStream = 8 << 20;
  static constexpr std::int32_t kInitialConnection = 16 << 20;
  static constexpr std::int32_t kMaxStream = 64 << 20;
  static constexpr std::int32_t kMaxConnection = 128 << 20;
  // Probes start at most this often; on loopback a round trip takes microseconds.
  static constexpr Clock::duration kProbeGap = std::chrono::milliseconds(10);

  std::int32_t stream() const { return stream_; }
  std::int32_t connection() const { return connection_; }

  // Whether to send a probe now: none in flight, room to grow, the handlers keep up.
  bool wantsProbe(Clock::time_point now, std::size_t unconsumed) const;
  void probeSubmitted(Clock::time_point now);
  // The probe has gone out; `bodyBytes` counts every body byte the connection has received.
  void probeSent(std::uint64_t bodyBytes);
  // Bytes the handlers have not yet taken, seen while the probe is out.
  void observe(std::size_t unconsumed);
  // The peer answered the probe. True when the windows grew.
  bool probeAnswered(std::uint64_t bodyBytes, Clock::time_point now);

 private:
  enum class Probe { none, submitted, sent };

  std::int32_t stream_ = kInitialStream;
  std::int32_t connection_ = kInitialConnection;
  Probe probe_ = Probe::none;
  Clock::time_point lastProbe_{};
  std::uint64_t bytesAtSend_ = 0;
  std::size_t mostUnconsumed_ = 0;
};

}  // namespace ravo::http
