#include "http/h2_session.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <memory>
#include <vector>

#include "http/h2_exchange.hpp"
#include "http/h2_receive_window.hpp"
#include "http/spawn_failure.hpp"
#include "http/tls_stream.hpp"
#include "http/use_tuple.hpp"
#include "util/log.hpp"

namespace ravo::http {
namespace {

using Clock = std::chrono::steady_clock;

// Flow control of request bodies: bytes are handed back to the peer's windows only as handlers
// read them, so a stream buffers at most its window, whatever the upload's size. The windows
// (h2_receive_window.hpp) grow while a round trip carries half a window or more and the handlers
// keep up; once grown, the socket is not read while the connection buffers kMostBufferedBody, so
// memory stays bounded as with the initial windows however far they grew.
// The payload of the PINGs that measure a round trip; the peer's own PINGs carry others.
constexpr std::uint8_t kProbePayload[8] = {'w', 'i', 'n', 'd', 'o', 'w', '?', '!'};
// Rapid reset (CVE-2023-44487): RST_STREAM frames a peer may send in a burst, and per second
// after it, before the session is torn down with GOAWAY.
constexpr std::uint64_t kResetBurst = 1000;
constexpr std::uint64_t kResetsPerSecond = 33;

constexpr std::size_t kReadBuffer = 64 * 1024;
// Bytes gathered from the session before one write; a few TLS records.
constexpr std::size_t kWriteBatch = 128 * 1024;

// The bytes of one write, gathered without zero-filling them first.
class WriteBuffer {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  asio::const_buffer buffer() const { return asio::buffer(bytes_.get(), size_); }
  std::uint8_t* grow(std::size_t n) {
    if (size_ + n > capacity_) {
      const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
      if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
      bytes_ = std::move(bigger);
      capacity_ = capacity;
    }
    std::uint8_t* at = bytes_.get() + size_;
    size_ += n;
    return at;
  }
  void append(const std::uint8_t* data, std::size_t n) { std::memcpy(grow(n), data, n); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// nghttp2 is C: no exception may unwind through it. A callback that throws (out of memory)
// fails the session instead.
template <auto Callback>
struct Guarded;
template <class... Args, int (*Callback)(Args...)>
struct Guarded<Callback> {
  static int call(Args... args) noexcept {
    try {
      return Callback(args...);
    } catch (...) {
      return NGHTTP2_ERR_CALLBACK_FAILURE;
    }
  }
};

class Http2Connection final : public Http2Link {
 public:
  Http2Connection(TlsStream& stream, const Handler& handler, const Http2Options& options,
                  ConnectionSlot& slot)
      : Http2Link(stream.get_executor(), options),
        stream_(stream),
        handler_(handler),
        slot_(slot),
        idle_(stream.get_executor()),
        watchdog_(stream.get_executor()) {
    base_.remoteIp = slot.peer();
    base_.secure = true;
    base_.version = 20;
  }
  ~Http2Connection() { nghttp2_session_del(session_); }
  Http2Connection(const Http2Connection&) = delete;
  Http2Connection& operator=(const Http2Connection&) = delete;

  asio::awaitable<void> run();

 private:
  bool startSession();
  asio::awaitable<void> readLoop();
  asio::awaitable<void> writeLoop();
  asio::awaitable<bool> writeOut();
  asio::awaitable<void> watchStalls();
  // GOAWAY with the last stream seen: open streams finish, no new one starts, and the session
  // ends when none is left.
  void goAway() {
    if (goingAway_) return;
    goingAway_ = true;
    nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE,
                          nghttp2_session_get_last_proc_stream_id(session_), NGHTTP2_NO_ERROR,
                          nullptr, 0);
    wakeWriter();
  }
  void dropNow() {
    stopNow_ = true;
    error_code ignored;
    stream_.next_layer().cancel(ignored);
    writerWake_.notify();
    readerWake_.notify();
  }
  void onStop(StopKind kind) {
    if (kind == StopKind::now) {
      dropNow();
    } else if (kind == StopKind::drain || streams_.empty()) {
      goAway();
    }
  }
  void taskEnded() {
    if (--tasks_ == 0) idle_.cancel();
  }
  void startHandler(const std::shared_ptr<Http2Exchange>& exchange);
  // Waits while the connection, its windows grown, buffers kMostBufferedBody of request bodies.
  asio::awaitable<void> waitForHandlers();
  void probeIfDue();
  void growWindows();
  Http2Exchange* exchangeOf(std::int32_t streamId) const {
    return static_cast<Http2Exchange*>(nghttp2_session_get_stream_user_data(session_, streamId));
  }

  static int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                      std::size_t nameLength, const std::uint8_t* value, std::size_t valueLength,
                      std::uint8_t flags, void* self);
  static int onFrameRecv(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onDataChunk(nghttp2_session*, std::uint8_t flags, std::int32_t streamId,
                         const std::uint8_t* data, std::size_t length, void* self);
  static int onFrameSend(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int onStreamClose(nghttp2_session*, std::int32_t streamId, std::uint32_t errorCode,
                           void* self);
  static int onSendData(nghttp2_session*, nghttp2_frame* frame, const std::uint8_t* header,
                        std::size_t length, nghttp2_data_source* source, void* self);

  TlsStream& stream_;
  const Handler& handler_;
  ConnectionSlot& slot_;
  Request base_;  // what every request of this connection shares
  // The open streams, in no order; a vector keeps its room from one stream to the next.
  std::vector<std::shared_ptr<Http2Exchange>> streams_;
  std::vector<std::uint8_t> readBuffer_ = std::vector<std::uint8_t>(kReadBuffer);
  WriteBuffer writeBuffer_;
  std::size_t dataFramesWritten_ = 0;
  ReceiveWindow window_;
  std::uint64_t bodyBytes_ = 0;  // request body bytes received, on all streams
  std::size_t tasks_ = 0;        // the reader and the running handlers
  asio::steady_timer idle_;
  asio::steady_timer watchdog_;
  Clock::time_point writeStarted_;
  Clock::time_point idleSince_ = Clock::now();  // while no stream is open
  bool goingAway_ = false;
  bool writing_ = false;
  bool stopNow_ = false;
};

bool Http2Connection::startSession() {
  nghttp2_session_callbacks* callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return false;
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks,
                                                          Guarded<&onBeginHeaders>::call);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, Guarded<&onHeader>::call);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, Guarded<&onFrameRecv>::call);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, Guarded<&onDataChunk>::call);
  nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, Guarded<&onFrameSend>::call);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, Guarded<&onStreamClose>::call);
  nghttp2_session_callbacks_set_send_data_callback(callbacks, Guarded<&onSendData>::call);

  nghttp2_option* option = nullptr;
  if (nghttp2_option_new(&option) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    return false;
  }
  nghttp2_option_set_no_auto_window_update(option, 1);
  nghttp2_option_set_stream_reset_rate_limit(option, kResetBurst, kResetsPerSecond);
  const int rv = nghttp2_session_server_new2(&session_, callbacks, this, option);
  nghttp2_option_del(option);
  nghttp2_session_callbacks_del(callbacks);
  if (rv != 0) return false;

  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, options_.maxConcurrentStreams},
      {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<std::uint32_t>(window_.stream())},
      {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(kHttp2HeadLimit)},
  };
  if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0)
    return false;
  return nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0,
                                               window_.connection()) == 0;
}

asio::awaitable<void> Http2Connection::run() {
  if (!startSession()) co_return;
  slot_.onStop([this](StopKind kind) { onStop(kind); });
  if (slot_.draining()) goAway();
  ++tasks_;
  asio::co_spawn(stream_.get_executor(), readLoop(), [this](std::exception_ptr failure) {
    if (failure) {
      LogFailure{"https: HTTP/2 reader failed"}(failure);
      stopNow_ = true;
    }
    writerWake_.notify();
    taskEnded();
  });
  ++tasks_;
  asio::co_spawn(stream_.get_executor(), watchStalls(), [this](std::exception_ptr failure) {
    LogFailure{"https: HTTP/2 watchdog failed"}(failure);
    taskEnded();
  });
  try {
    co_await writeLoop();
  } catch (...) {
    LogFailure{"https: HTTP/2 connection failed"}(std::current_exception());
  }
  // Nothing more goes out: stop the reader and end every request still running.
  closing_ = true;
  stopNow_ = true;
  error_code ignored;
  stream_.next_layer().cancel(ignored);
  readerWake_.notify();
  watchdog_.cancel();
  for (const auto& exchange : streams_) exchange->connectionEnded();
  while (tasks_ > 0) {
    idle_.expires_at(Clock::time_point::max());
    co_await idle_.async_wait(kUseTuple);
  }
  slot_.onStop({});
  streams_.clear();
}

asio::awaitable<void> Http2Connection::readLoop() {
  while (!stopNow_) {
    co_await waitForHandlers();
    if (stopNow_) break;
    auto [ec, n] = co_await stream_.async_read_some(asio::buffer(readBuffer_), kUseTuple);
    if (ec || stopNow_) {
      stopNow_ = true;
      break;
    }
    const std::uint64_t bodyBefore = bodyBytes_;
    const ssize_t rv = nghttp2_session_mem_recv(session_, readBuffer_.data(), n);
    if (bodyBytes_ != bodyBefore) probeIfDue();
    wakeWriter();
    // Streams wake their handlers for 64 KiB at a time; should many streams each hold less
    // while the connection's window runs low or the reader is about to pause, all are woken, so
    // neither the peer nor the reader waits for bytes only a handler's read would return.
    if (unconsumedBody_ >= kMostBufferedBody) {
      for (const auto& exchange : streams_) exchange->flushBody();
    }
    // A negative value is fatal (a flood, not HTTP/2 at all); when the session no longer wants
    // to read, it has queued its GOAWAY and the writer finishes the connection.
    if (rv < 0) {
      logLine("https: HTTP/2 session with " + base_.remoteIp +
              " failed: " + nghttp2_strerror(static_cast<int>(rv)));
      stopNow_ = true;
      break;
    }
    if (!nghttp2_session_want_read(session_)) break;
  }
  writerWake_.notify();
}

asio::awaitable<void> Http2Connection::waitForHandlers() {
  while (window_.stream() > ReceiveWindow::kInitialStream && unconsumedBody_ >= kMostBufferedBody &&
         !stopNow_) {
    readerPaused_ = true;
    co_await readerWake_.asyncWait(kUseTuple);
  }
  readerPaused_ = false;
}

// Body bytes are arriving: measure the round trip unless a probe is out (a peer that never
// answers one is never sent another).
void Http2Connection::probeIfDue() {
  const auto now = Clock::now();
  window_.observe(unconsumedBody_);
  if (!window_.wantsProbe(now, unconsumedBody_)) return;
  if (nghttp2_submit_ping(session_, NGHTTP2_FLAG_NONE, kProbePayload) == 0)
    window_.probeSubmitted(now);
}

// The new sizes go out as WINDOW_UPDATEs for the connection and every open stream; streams
// opened later get theirs with their head (onFrameRecv). A size that cannot be set (no memory)
// leaves that window as it was.
void Http2Connection::growWindows() {
  nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, window_.connection());
  for (const auto& exchange : streams_) {
    nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, exchange->streamId(),
                                          window_.stream());
  }
  wakeWriter();
}

asio::awaitable<void> Http2Connection::writeLoop() {
  while (!stopNow_) {
    writeBuffer_.clear();
    while (writeBuffer_.size() < kWriteBatch) {
      const std::uint8_t* data = nullptr;
      const std::size_t dataFramesBefore = dataFramesWritten_;
      const ssize_t n = nghttp2_session_mem_send(session_, &data);
      if (n < 0) {
        logLine("https: HTTP/2 session with " + base_.remoteIp +
                " failed: " + nghttp2_strerror(static_cast<int>(n)));
        stopNow_ = true;
        break;
      }
      if (n > 0) {
        writeBuffer_.append(data, static_cast<std::size_t>(n));
      } else if (dataFramesWritten_ == dataFramesBefore) {
        break;  // nothing more to send now
      }
    }
    if (!writeBuffer_.empty()) {
      const bool written = co_await writeOut();  // not in the condition: g++ 12 miscompiles that
      if (!written) break;
      continue;
    }
    if (stopNow_ || (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)))
      break;
    co_await writerWake_.asyncWait(kUseTuple);
  }
}

asio::awaitable<bool> Http2Connection::writeOut() {
  writing_ = true;
  writeStarted_ = Clock::now();
  auto [ec, n] = co_await asio::async_write(stream_, writeBuffer_.buffer(), kUseTuple);
  writing_ = false;
  co_return !ec && !stopNow_;
}

// A peer that stops reading fills the socket buffers (or leaves a stream's window shut) and
// would otherwise hold the connection and its buffers for ever. Checked a few times per stall
// limit, so busy connections arm no timer per write.
asio::awaitable<void> Http2Connection::watchStalls() {
  const auto period = std::max<Clock::duration>(
      std::min(options_.stallLimit, options_.idleLimit) / 4, std::chrono::milliseconds(10));
  while (!closing_) {
    watchdog_.expires_after(period);
    co_await watchdog_.async_wait(kUseTuple);
    if (closing_) break;
    const auto now = Clock::now();
    if (writing_ && now - writeStarted_ >= options_.stallLimit) {
      logLine("https: dropped an HTTP/2 connection from " + base_.remoteIp +
              " that stopped reading");
      stopNow_ = true;
      error_code ignored;
      stream_.next_layer().cancel(ignored);  // ends the pending write
      break;
    }
    for (const auto& exchange : streams_) exchange->resetIfStalled(now);
    if (streams_.empty() && now - idleSince_ >= options_.idleLimit) goAway();
    wakeWriter();
  }
}

void Http2Connection::startHandler(const std::shared_ptr<Http2Exchange>& exchange) {
  asio::co_spawn(stream_.get_executor(), handler_(*exchange),
                 asio::bind_cancellation_slot(exchange->cancellationSlot(),
                                              [this, exchange](std::exception_ptr failure) {
                                                exchange->handlerEnded(failure);
                                                wakeWriter();
                                                taskEnded();
                                              }));
  ++tasks_;  // counted once spawned: a throw above spawns nothing
}

int Http2Connection::onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  const std::int32_t id = frame->hd.stream_id;
  auto exchange = std::make_shared<Http2Exchange>(c, id, c.stream_.get_executor(), c.base_);
  nghttp2_session_set_stream_user_data(c.session_, id, exchange.get());
  c.streams_.push_back(std::move(exchange));
  c.slot_.setIdle(false);
  return 0;
}

int Http2Connection::onHeader(nghttp2_session*, const nghttp2_frame* frame,
                              const std::uint8_t* name, std::size_t nameLength,
                              const std::uint8_t* value, std::size_t valueLength, std::uint8_t,
                              void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
  Http2Exchange* exchange = c.exchangeOf(frame->hd.stream_id);
  if (!exchange) return 0;
  const bool fits = exchange->addRequestField(
      std::string_view(reinterpret_cast<const char*>(name), nameLength),
      std::string_view(reinterpret_cast<const char*>(value), valueLength));
  // The stream is reset; the connection goes on.
  return fits ? 0 : NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
}

int Http2Connection::onFrameRecv(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  if (frame->hd.type == NGHTTP2_PING && (frame->hd.flags & NGHTTP2_FLAG_ACK) != 0 &&
      std::memcmp(frame->ping.opaque_data, kProbePayload, sizeof kProbePayload) == 0) {
    if (c.window_.probeAnswered(c.bodyBytes_, Clock::now())) c.growWindows();
    return 0;
  }
  if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
  Http2Exchange* exchange = c.exchangeOf(frame->hd.stream_id);
  if (!exchange) return 0;
  const bool endsStream = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  if (endsStream) exchange->requestBodyEnded();
  if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
    // A body follows: it starts with the window the link has earned so far.
    if (!endsStream && c.window_.stream() > ReceiveWindow::kInitialStream) {
      nghttp2_session_set_local_window_size(c.session_, NGHTTP2_FLAG_NONE, frame->hd.stream_id,
                                            c.window_.stream());
    }
    if (exchange->requestHeadComplete()) c.startHandler(exchange->shared_from_this());
  }
  return 0;
}

int Http2Connection::onDataChunk(nghttp2_session* session, std::uint8_t, std::int32_t streamId,
                                 const std::uint8_t* data, std::size_t length, void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  c.bodyBytes_ += length;
  if (Http2Exchange* exchange = c.exchangeOf(streamId)) {
    exchange->receiveBody(data, length);
  } else {
    nghttp2_session_consume(session, streamId, length);
  }
  return 0;
}

int Http2Connection::onFrameSend(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  if (frame->hd.type == NGHTTP2_PING && (frame->hd.flags & NGHTTP2_FLAG_ACK) == 0) {
    c.window_.probeSent(c.bodyBytes_);
    return 0;
  }
  if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
      (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0) {
    return 0;
  }
  if (Http2Exchange* exchange = c.exchangeOf(frame->hd.stream_id)) exchange->responseSent();
  return 0;
}

int Http2Connection::onStreamClose(nghttp2_session*, std::int32_t streamId, std::uint32_t errorCode,
                                   void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  Http2Exchange* exchange = c.exchangeOf(streamId);
  const auto found = std::ranges::find(c.streams_, exchange, &std::shared_ptr<Http2Exchange>::get);
  if (!exchange || found == c.streams_.end()) return 0;
  // The handler may still run; its coroutine holds the exchange until it ends.
  exchange->streamClosed(errorCode);
  *found = std::move(c.streams_.back());
  c.streams_.pop_back();
  if (c.streams_.empty()) {
    c.idleSince_ = Clock::now();
    c.slot_.setIdle(true);
  }
  return 0;
}

// A DATA frame planned without copying (Http2Exchange::planResponse): its header and the
// stream's bytes go straight into the write. The session sends no padding.
int Http2Connection::onSendData(nghttp2_session*, nghttp2_frame*, const std::uint8_t* header,
                                std::size_t length, nghttp2_data_source* source, void* self) {
  auto& c = *static_cast<Http2Connection*>(self);
  c.writeBuffer_.append(header, 9);
  auto* payload = reinterpret_cast<char*>(c.writeBuffer_.grow(length));
  static_cast<Http2Exchange*>(source->ptr)->takeResponse(std::span(payload, length));
  ++c.dataFramesWritten_;
  return 0;
}

}  // namespace

asio::awaitable<void> serveHttp2(TlsStream& stream, const Handler& handler,
                                 const Http2Options& options, ConnectionSlot& slot) {
  Http2Connection connection(stream, handler, options, slot);
  co_await connection.run();
}

}  // namespace ravo::http
