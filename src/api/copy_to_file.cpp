#include "api/copy_to_file.hpp"

#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "api/off_thread.hpp"
#include "http/h2_wakeup.hpp"

namespace ravo::api {
namespace {

namespace asio = boost::asio;

// Four buffers: the connection goes on reading while the pool is late to wake (a busy machine)
// for up to three of them.
constexpr std::size_t kBufferSize = 512 * 1024;
constexpr std::size_t kBuffers = 4;

struct Filled {
  std::size_t size = 0;
  bool ended = false;  // the source has ended, or broke off with `error`
  std::string error;
};

// Reads until `buffer` is full or the source ends.
Task<Filled> fill(ByteSource& source, std::span<char> buffer) {
  Filled filled;
  while (filled.size < buffer.size()) {
    SourceRead r = co_await source.read(buffer.subspan(filled.size));
    if (!r.error.empty() || r.size == 0) {
      filled.ended = true;
      filled.error = std::move(r.error);
      break;
    }
    filled.size += r.size;
  }
  co_return filled;
}

// What the file pool's jobs share with the copy: held by the jobs too, so that a buffer never goes
// away under one, and tied to no I/O context, so that it may go on a pool thread.
struct Pipeline {
  // One buffer after another, in order, on whichever pool thread is free.
  asio::strand<asio::thread_pool::executor_type> order = asio::make_strand(fileWorkPool());
  std::array<std::vector<char>, kBuffers> buffers;
  bool failed = false;          // on `order` only: a write failed, later ones are skipped
  std::atomic<int> running{0};  // jobs not yet ended
};

// The copy's own side, on the connection's thread; the buffers' way back ends there. The copy
// waits for every buffer to come back, so the jobs' completions find it in place.
struct Returns {
  explicit Returns(const asio::any_io_executor& executor) : home(executor), wake(executor) {}
  asio::any_io_executor home;
  std::vector<std::size_t> free;  // buffers to fill
  std::size_t inFlight = 0;       // buffers with the pool
  std::int64_t written = 0;
  std::error_code writeError;
  http::Wakeup wake;  // a buffer came back
};

// Hands buffer `index` with `size` bytes to the pool: digests first, then the write, which reads
// what the digests left in that core's cache.
void submit(const std::shared_ptr<Pipeline>& pipe, Returns& returns, std::FILE* file,
            const std::vector<Digest*>& digests, std::size_t index, std::size_t size) {
  ++returns.inFlight;
  ++pipe->running;
  asio::post(pipe->order, [pipe, back = &returns, file, digests, index, size] {
    std::error_code error;
    if (!pipe->failed) {
      const std::span<const char> bytes(pipe->buffers[index].data(), size);
      for (Digest* digest : digests) digest->update(bytes);
      if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        pipe->failed = true;
      }
    }
    const bool skipped = pipe->failed && !error;
    asio::post(back->home, [back, index, size, error, skipped] {
      --back->inFlight;
      back->free.push_back(index);
      if (error) back->writeError = error;
      if (!error && !skipped) back->written += static_cast<std::int64_t>(size);
      back->wake.notify();
    });
    if (--pipe->running == 0) pipe->running.notify_all();
  });
}

// Should the copy's frame go without being resumed (its I/O context shut down), the file and the
// digests it points the jobs at go with it: their destruction waits for the jobs to end.
struct JobsEnded {
  std::shared_ptr<Pipeline> pipe;
  ~JobsEnded() {
    for (int n = pipe->running.load(); n != 0; n = pipe->running.load()) pipe->running.wait(n);
  }
};

}  // namespace

Task<CopyOutcome> copyToFile(ByteSource& source, std::FILE* file, std::vector<Digest*> digests,
                             std::int64_t limit) {
  constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
  // Until every buffer is back, a cancellation (the client went away) ends the reads with their
  // error rather than with an exception at the next co_await, which would leave jobs running.
  const bool throwing = co_await asio::this_coro::throw_if_cancelled();
  co_await asio::this_coro::throw_if_cancelled(false);
  auto pipe = std::make_shared<Pipeline>();
  Returns returns(co_await asio::this_coro::executor);
  const JobsEnded joined{pipe};
  for (std::size_t i = 0; i < kBuffers; ++i) {
    pipe->buffers[i].resize(kBufferSize);
    returns.free.push_back(i);
  }

  CopyOutcome out;
  std::int64_t queued = 0;
  std::exception_ptr thrown;
  for (;;) {
    while (returns.free.empty() && !returns.writeError) co_await returns.wake.asyncWait(kUseTuple);
    if (returns.writeError) break;
    const std::size_t index = returns.free.back();
    returns.free.pop_back();
    Filled filled;
    try {
      filled = co_await fill(source, pipe->buffers[index]);
    } catch (...) {
      thrown = std::current_exception();
      break;
    }
    if (filled.size > static_cast<std::uint64_t>(limit - queued)) {
      out.tooLong = true;
      break;
    }
    if (filled.size > 0) submit(pipe, returns, file, digests, index, filled.size);
    queued += static_cast<std::int64_t>(filled.size);
    if (filled.ended) {
      out.readError = std::move(filled.error);
      break;
    }
  }
  while (returns.inFlight > 0) co_await returns.wake.asyncWait(kUseTuple);
  co_await asio::this_coro::throw_if_cancelled(throwing);
  if (thrown) std::rethrow_exception(thrown);
  out.copied = returns.written;
  out.writeError = returns.writeError;
  co_return out;
}

}  // namespace ravo::api
