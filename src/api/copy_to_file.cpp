#include "api/copy_to_file.hpp"

#include <array>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <cerrno>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "api/off_thread.hpp"
#include "http/h2_wakeup.hpp"
#include "http/use_tuple.hpp"
#include "platform/file_sync.hpp"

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

// How much is written before the file is flushed to the disk while the copy goes on (one flush at a
// time): the closing flush then waits only for what arrived during the last flush rather than for
// everything written. It is what a resumable upload's chunk waits for before its confirmation.
constexpr std::int64_t kFlushStep = 512 * 1024;

// Puts what was written before `end` on the disk, then lets its cached pages go.
std::error_code flushAndRelease(std::FILE* file, std::uint64_t end) {
  const std::error_code error = flushWritten(file);
  if (!error) releaseCached(file, end);
  return error;
}

// What the file pool's jobs share with the copy: held by the jobs too, so that a buffer never goes
// away under one, and tied to no I/O context, so that it may go on a pool thread.
struct Pipeline {
  explicit Pipeline(std::size_t digests) {
    for (std::size_t i = 0; i < digests; ++i)
      digestLanes.push_back(asio::make_strand(fileWorkPool()));
  }
  // Each digest and the write take the buffers one after another, in order, each on a lane of
  // its own, so that the digests and the write of one buffer run side by side on the pool's
  // threads rather than one after another.
  std::vector<asio::strand<asio::thread_pool::executor_type>> digestLanes;
  asio::strand<asio::thread_pool::executor_type> writeLane = asio::make_strand(fileWorkPool());
  std::array<std::vector<char>, kBuffers> buffers;
  // Per buffer: the lanes not done with it yet; the last one to finish hands it back.
  std::array<std::atomic<std::size_t>, kBuffers> users{};
  std::array<std::error_code, kBuffers> writeErrors;  // set by the write lane
  std::array<bool, kBuffers> skipped{};               // set by the write lane
  bool failed = false;          // on the write lane only: a write failed, later ones are skipped
  std::int64_t sinceFlush = 0;  // on the write lane only
  std::uint64_t end = 0;        // on the write lane only: the file's size after the last write
  std::atomic<bool> flushing{false};  // a flush runs beside the writes
  std::atomic<int> running{0};        // jobs not yet ended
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

// Called by each lane when it is done with buffer `index`; the last one sends it home.
void leave(const std::shared_ptr<Pipeline>& pipe, Returns* back, std::size_t index,
           std::size_t size) {
  if (pipe->users[index].fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const std::error_code error = pipe->writeErrors[index];
    const bool skipped = pipe->skipped[index];
    asio::post(back->home, [back, index, size, error, skipped] {
      --back->inFlight;
      back->free.push_back(index);
      if (error) back->writeError = error;
      if (!error && !skipped) back->written += static_cast<std::int64_t>(size);
      back->wake.notify();
    });
  }
  if (--pipe->running == 0) pipe->running.notify_all();
}

// Hands buffer `index` with `size` bytes to the pool: to each digest's lane and to the write lane.
void submit(const std::shared_ptr<Pipeline>& pipe, Returns& returns, std::FILE* file,
            const std::vector<Digest*>& digests, std::size_t index, std::size_t size) {
  ++returns.inFlight;
  const std::size_t lanes = digests.size() + 1;
  pipe->users[index].store(lanes, std::memory_order_relaxed);
  pipe->writeErrors[index] = {};
  pipe->skipped[index] = false;
  pipe->running += static_cast<int>(lanes);
  const std::span<const char> bytes(pipe->buffers[index].data(), size);
  for (std::size_t d = 0; d < digests.size(); ++d) {
    asio::post(pipe->digestLanes[d], [pipe, back = &returns, digest = digests[d], bytes, index] {
      digest->update(bytes);
      leave(pipe, back, index, bytes.size());
    });
  }
  asio::post(pipe->writeLane, [pipe, back = &returns, file, bytes, index] {
    if (pipe->failed) {
      pipe->skipped[index] = true;
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      pipe->writeErrors[index] = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      pipe->failed = true;
    } else {
      pipe->end += bytes.size();
      pipe->sinceFlush += static_cast<std::int64_t>(bytes.size());
      if (pipe->sinceFlush >= kFlushStep && !pipe->flushing.exchange(true)) {
        // The flush holds this buffer, so the copy ends only after it, and its error counts as
        // this buffer's write error. What was written before it starts is on the disk after it.
        pipe->sinceFlush = 0;
        pipe->users[index].fetch_add(1, std::memory_order_relaxed);
        ++pipe->running;
        asio::post(fileWorkPool(), [pipe, back, file, size = bytes.size(), index, end = pipe->end] {
          if (const std::error_code error = flushAndRelease(file, end))
            pipe->writeErrors[index] = error;
          pipe->flushing = false;
          leave(pipe, back, index, size);
        });
      }
    }
    leave(pipe, back, index, bytes.size());
  });
}

// The closing flush goes on the write lane behind the last write, so that it starts the moment
// that write ends rather than after a trip through the connection's thread.
void closeWithFlush(const std::shared_ptr<Pipeline>& pipe, Returns& returns, std::FILE* file) {
  ++returns.inFlight;
  ++pipe->running;
  asio::post(pipe->writeLane, [pipe, back = &returns, file] {
    const std::error_code error =
        pipe->failed ? std::error_code{} : flushAndRelease(file, pipe->end);
    asio::post(back->home, [back, error] {
      --back->inFlight;
      if (error) back->writeError = error;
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
  // Until every buffer is back, a cancellation (the client went away) ends the reads with their
  // error rather than with an exception at the next co_await, which would leave jobs running.
  const bool throwing = co_await asio::this_coro::throw_if_cancelled();
  co_await asio::this_coro::throw_if_cancelled(false);
  auto pipe = std::make_shared<Pipeline>(digests.size());
  pipe->end = filePosition(file);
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
    while (returns.free.empty() && !returns.writeError)
      co_await returns.wake.asyncWait(http::kUseTuple);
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
  if (!thrown) closeWithFlush(pipe, returns, file);
  while (returns.inFlight > 0) co_await returns.wake.asyncWait(http::kUseTuple);
  co_await asio::this_coro::throw_if_cancelled(throwing);
  if (thrown) std::rethrow_exception(thrown);
  out.copied = returns.written;
  out.writeError = returns.writeError;
  co_return out;
}

}  // namespace ravo::api
