#pragma once
// One HTTP/2 stream as an Exchange. The connection (h2_session.cpp) feeds it from the nghttp2
// callbacks; the handler's coroutine drives it through the Exchange operations. Both run on the
// connection's strand, so no state here needs a lock.
#include <sys/types.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/container/small_vector.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "http/exchange.hpp"
#include "http/h2_receive_window.hpp"
#include "http/h2_session.hpp"
#include "http/h2_wakeup.hpp"

struct nghttp2_session;

namespace ravo::http {

// The largest request head (names and values) a stream accepts; also sent to the peer as
// SETTINGS_MAX_HEADER_LIST_SIZE.
inline constexpr std::size_t kHttp2HeadLimit = 64 * 1024;

// Bytes waiting between a producer and a consumer, in a chain of blocks that are neither
// zero-filled nor moved: a full stream window costs the window plus a block, and no byte is
// copied again once it is in. Blocks start small (most bodies are small) and double up to
// kBlockSize; one emptied block is kept for the next.
class ByteQueue {
 public:
  static constexpr std::size_t kFirstBlock = 4 * 1024;
  static constexpr std::size_t kBlockSize = 128 * 1024;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void append(std::span<const char> data);
  // Room for `n` more bytes at the end, in one piece; commit() keeps the first `used` of them.
  std::span<char> prepare(std::size_t n);
  void commit(std::size_t used);
  // Moves up to out.size() bytes to `out`; returns how many.
  std::size_t take(std::span<char> out);
  void clear();

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t head = 0;
    std::size_t tail = 0;
  };
  // The last block, with at least `n` free bytes at its end (a new one when it has fewer).
  Block& blockWithRoom(std::size_t n);
  void recycle(Block block);

  // Oldest first; a few dozen at most, so erasing the first is cheap. A small body's one block
  // sits in the queue itself.
  boost::container::small_vector<Block, 1> blocks_;
  std::optional<Block> spare_;
  std::size_t size_ = 0;
  std::size_t nextCapacity_ = kFirstBlock;
};

// What the streams of a connection share with it.
class Http2Link {
 public:
  // Request body bytes a connection with grown windows buffers before it stops reading its
  // socket (the kernel's buffers and TCP's window then hold the peer back): one stream's initial
  // window, so windows grown for a link buy no memory when a handler lags or stalls later.
  // Handlers that keep up hold far less (a few hundred KiB on a 20 ms link). With the initial
  // windows the connection window is the bound and reading never stops: requests without a body
  // go on while an upload's handler waits for the disk.
  static constexpr std::size_t kMostBufferedBody = ReceiveWindow::kInitialStream;

  Http2Link(const asio::any_io_executor& executor, const Http2Options& options)
      : options_(options), writerWake_(executor), readerWake_(executor) {}

  nghttp2_session* session() const { return session_; }
  const Http2Options& options() const { return options_; }
  // The connection is going away: streams send nothing more.
  bool closing() const { return closing_; }
  // Wakes the writer when the session has frames to send.
  void wakeWriter();
  // Request body bytes received on all streams and not yet returned to the peer's window.
  void bodyReceived(std::size_t n) { unconsumedBody_ += n; }
  void bodyReturned(std::size_t n) {
    unconsumedBody_ -= n;
    if (readerPaused_ && unconsumedBody_ < kMostBufferedBody) readerWake_.notify();
  }

 protected:
  nghttp2_session* session_ = nullptr;
  Http2Options options_;
  Wakeup writerWake_;
  Wakeup readerWake_;
  std::size_t unconsumedBody_ = 0;
  bool readerPaused_ = false;  // at kMostBufferedBody
  bool closing_ = false;
};

class Http2Exchange final : public Exchange, public std::enable_shared_from_this<Http2Exchange> {
 public:
  Http2Exchange(Http2Link& link, std::int32_t streamId, const asio::any_io_executor& executor,
                Request base);

  asio::awaitable<BodyRead> readBody(std::span<char> buffer) override;
  asio::awaitable<error_code> writeHead(int status, std::optional<std::uint64_t> length) override;
  asio::awaitable<error_code> writeBody(std::span<const char> data) override;
  asio::awaitable<error_code> writeFile(const ReadOnlyFile& file, std::uint64_t offset,
                                        std::uint64_t length) override;
  asio::awaitable<error_code> finish() override;
  bool cancelled() const override { return cancelled_; }
  std::int32_t streamId() const { return streamId_; }

  // --- for the connection, from the nghttp2 callbacks ---
  // One field of the request head; false when the head grows past its limit.
  bool addRequestField(std::string_view name, std::string_view value);
  // The head is complete. False when it cannot be served (the stream got an error reply).
  bool requestHeadComplete();
  void receiveBody(const std::uint8_t* data, std::size_t size);
  // Wakes a handler waiting for its body for whatever has arrived.
  void flushBody();
  void requestBodyEnded();
  // The frame that ends the response has been sent.
  void responseSent();
  void streamClosed(std::uint32_t errorCode);
  void connectionEnded();
  // Resets the stream when its handler has waited for room in the response for the whole stall
  // limit; the handler's write then fails.
  void resetIfStalled(std::chrono::steady_clock::time_point now);
  // The data source of the response: how many pending body bytes (at most `length`) the next
  // DATA frame carries; NGHTTP2_ERR_DEFERRED while the handler has not written more.
  ssize_t planResponse(std::size_t length, std::uint32_t* dataFlags);
  // Moves the bytes planned for a DATA frame into the connection's write: the outbox's first,
  // then those of a lent piece.
  void takeResponse(std::span<char> out);

  // --- for the connection, around the handler's coroutine ---
  asio::cancellation_slot cancellationSlot() { return cancelSignal_.slot(); }
  void handlerEnded(std::exception_ptr failure);

 private:
  error_code submitHead(int status, std::optional<std::uint64_t> length);
  error_code finishNow();
  void resumeResponse();
  void resetStream(std::uint32_t errorCode);
  void reply(int status, std::string_view message);
  void cancelHandler();
  void releaseRequestBody();
  // `n` request bytes have reached the handler: the peer may send as many more.
  void consumed(std::size_t n);
  // Takes the handler's buffer back from receiveBody; returns the bytes put into it.
  std::size_t lendEnded();
  void stopRequestBodyIfDone();
  bool responseOpen() const { return !cancelled_ && !closed_ && !link_.closing(); }
  asio::awaitable<void> waitForEvent();
  void wake() { wake_.notify(); }
  asio::awaitable<error_code> waitForRoom(std::size_t wanted);
  // Lends `data` to the writer and waits until it has all been framed.
  asio::awaitable<error_code> lendBody(std::span<const char> data);
  void dropResponseBody();
  error_code checkLength(std::uint64_t more);

  Http2Link& link_;
  const std::int32_t streamId_;
  Wakeup wake_;
  asio::any_io_executor executor_;
  asio::cancellation_signal cancelSignal_;
  ByteQueue inbox_;             // request body received, not yet read by the handler
  std::span<char> reader_;      // the buffer of a handler waiting in readBody
  std::size_t delivered_ = 0;   // bytes put straight into reader_
  ByteQueue outbox_;            // response body written by the handler, not yet framed
  std::span<const char> lent_;  // the rest of a piece lent by a handler waiting in writeBody
  bool lentDropped_ = false;    // the stream gave up on that piece (reset, closed)
  std::size_t headBytes_ = 0;
  std::optional<std::uint64_t> declaredLength_;
  std::uint64_t written_ = 0;
  std::chrono::steady_clock::time_point lastProgress_;  // of the response, while waiting for room
  bool waitingForRoom_ = false;
  bool stalled_ = false;
  bool expectContinue_ = false;
  bool bodyEnded_ = false;    // END_STREAM from the client
  bool windowOpen_ = true;    // consumed request bytes are still returned to the peer
  bool discardBody_ = false;  // the handler has ended: later request bytes are dropped
  bool bodyAllowed_ = false;  // the response has DATA frames
  bool finished_ = false;
  bool deferred_ = false;
  bool responseSent_ = false;
  bool handlerRunning_ = false;
  bool handlerDone_ = false;
  bool closed_ = false;
  bool cancelled_ = false;
};

}  // namespace ravo::http
