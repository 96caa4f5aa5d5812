#pragma once
// Gives the heap's free pages back once a burst of TLS handshakes is over. Each handshake holds
// tens of KiB while it runs (key exchange, certificate chain, transcript) and frees them when it
// ends, but the pages stay resident: after a thousand connections at once, several KiB per
// connection that now waits. The program's periodic release would come only up to a period later.
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ravo::http {

class BurstHeapRelease : public std::enable_shared_from_this<BurstHeapRelease> {
 public:
  struct Settings {
    // Handshakes since the last release that make a burst; fewer are left to the periodic one.
    std::uint64_t burst = 64;
    // A burst is over once no handshake has ended for this long.
    std::chrono::steady_clock::duration quiet = std::chrono::milliseconds(300);
  };

  // `release` runs on `executor`, at most once per burst.
  BurstHeapRelease(const boost::asio::any_io_executor& executor, Settings settings,
                   std::function<void()> release);

  // A handshake ended (either way). Safe from any thread; costs an atomic add while a burst is
  // already being watched.
  void handshakeEnded();

 private:
  void watch();

  boost::asio::strand<boost::asio::any_io_executor> strand_;
  boost::asio::steady_timer timer_;
  const Settings settings_;
  const std::function<void()> release_;
  std::atomic<std::uint64_t> ended_ = 0;
  std::atomic<std::uint64_t> releasedAt_ = 0;  // ended_ at the last release
  std::atomic<bool> watching_ = false;
  std::uint64_t seen_ = 0;  // ended_ when the quiet period started; on the strand
};

}  // namespace ravo::http
