#include "http/burst_heap_release.hpp"

#include <boost/asio/post.hpp>

namespace ravo::http {

BurstHeapRelease::BurstHeapRelease(const boost::asio::any_io_executor& executor, Settings settings,
                                   std::function<void()> release)
    : strand_(boost::asio::make_strand(executor)),
      timer_(strand_),
      settings_(settings),
      release_(std::move(release)) {}

void BurstHeapRelease::handshakeEnded() {
  const std::uint64_t ended = ended_.fetch_add(1, std::memory_order_relaxed) + 1;
  // The first handshake of a burst starts the watch; the watch itself sees the rest by the count.
  if (ended - releasedAt_.load(std::memory_order_relaxed) < settings_.burst ||
      watching_.exchange(true)) {
    return;
  }
  boost::asio::post(strand_, [self = shared_from_this()] { self->watch(); });
}

void BurstHeapRelease::watch() {
  seen_ = ended_.load(std::memory_order_relaxed);
  timer_.expires_after(settings_.quiet);
  timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (ec) return;
    if (self->ended_.load(std::memory_order_relaxed) != self->seen_) return self->watch();
    self->releasedAt_.store(self->seen_, std::memory_order_relaxed);
    self->release_();
    // A handshake that ended between the count's check and here is left to the next burst or the
    // periodic release.
    self->watching_ = false;
  });
}

}  // namespace ravo::http
