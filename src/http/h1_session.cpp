// HTTP/1.1 connections: Beast parses the request heads and bodies; responses are written by hand,
// which keeps chunked framing, HEAD and zero-copy file sending under one roof.
#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "http/deadline.hpp"
#include "http/request_target.hpp"
#include "http/response_head.hpp"
#include "http/sessions.hpp"
#include "http/spawn_failure.hpp"
#include "http/tls_stream.hpp"
#include "http/use_tuple.hpp"
#include "platform/receive_low_water.hpp"
#include "platform/send_file.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ravo::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// As much as the HTTP/2 side accepts; more than any browser sends.
constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::size_t kCopyChunk = 256 * 1024;
constexpr std::size_t kBodyReadRoom = 64 * 1024;
// A body of known length is read straight into the handler's buffer; the socket wakes the
// connection once this much has arrived (or what is left of the body, if less) instead of once
// per few segments while the sender is behind.
constexpr std::uint64_t kBodyLowWater = 256 * 1024;
// An unread request body is drained this long, at most this much, before the connection closes,
// so that the client reads the error reply instead of a reset.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kDrainLimit = 4 << 20;
constexpr std::uint64_t kShortRestLimit = 64 * 1024;

tcp::socket& socketOf(tcp::socket& s) {
  return s;
}
tcp::socket& socketOf(TlsStream& s) {
  return s.next_layer();
}

constexpr bool isTls(const tcp::socket&) {
  return false;
}
constexpr bool isTls(const TlsStream&) {
  return true;
}

// Beast's field store holds names and values of up to 65,533 bytes and throws past that, inside
// the read's completion, where no coroutine could catch it. Such a field ends the head as too
// large instead.
class RequestParser final : public bhttp::request_parser<bhttp::buffer_body> {
 private:
  void on_field_impl(bhttp::field name, beast::string_view nameText, beast::string_view value,
                     error_code& ec) override {
    try {
      get().insert(name, nameText, value);
    } catch (const std::exception&) {
      ec = bhttp::error::header_limit;
    }
  }
};

template <class Stream>
class H1Exchange final : public Exchange {
 public:
  using Parser = RequestParser;

  H1Exchange(Stream& stream, beast::flat_buffer& buffer, Parser& parser, ConnectionSlot& slot)
      : stream_(stream), buffer_(buffer), parser_(parser), slot_(slot) {}

  // The request whose head the parser has read.
  void start(Request request, bool keepAlive) {
    request_ = std::move(request);
    keepAlive_ = keepAlive;
    expectContinue_ = equalsIgnoringAsciiCase(request_.headers.value("Expect"), "100-continue");
    if (bodyEnded()) bodyFinished();
  }

  asio::awaitable<BodyRead> readBody(std::span<char> out) override {
    if (out.empty()) co_return BodyRead{};
    while (!bodyEnded()) {
      if (expectContinue_) {
        expectContinue_ = false;
        // The client waits for this before it sends a large body.
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(kContinue), kUseTuple);
        if (ec) co_return failRead(ec);
      }
      if (!direct_ && buffer_.size() == 0) startDirectBody();
      if (direct_) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), directLeft_));
        markLowWater(std::min<std::uint64_t>(directLeft_, kBodyLowWater));
        auto [ec, n] = co_await stream_.async_read_some(asio::buffer(out.data(), want), kUseTuple);
        if (ec) co_return failRead(ec);
        directLeft_ -= n;
        co_return BodyRead{n, {}};
      }
      auto& body = parser_.get().body();
      body.data = out.data();
      body.size = out.size();
      // Beast reads only as much as the buffer has room for: without room, a large body would
      // arrive a few hundred bytes per system call.
      if (buffer_.capacity() - buffer_.size() < kBodyReadRoom)
        buffer_.reserve(buffer_.size() + kBodyReadRoom);
      auto [ec, n] = co_await bhttp::async_read_some(stream_, buffer_, parser_, kUseTuple);
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) co_return failRead(ec);
      const std::size_t got = out.size() - body.size;
      if (got > 0) co_return BodyRead{got, {}};
    }
    bodyFinished();
    co_return BodyRead{};
  }

  asio::awaitable<error_code> writeHead(int status, std::optional<std::uint64_t> length) override {
    if (headWritten()) co_return make_error_code(asio::error::already_started);
    if (hasShortRest()) co_await readShortRest();
    status_ = status;
    const bool isHead = request_.method == "HEAD";
    bodyAllowed_ = status >= 200 && status != 204 && status != 304 && !isHead;
    const bool mayCarryLength = status >= 200 && status != 204 && status != 304;
    declaredLength_ = length;
    chunked_ = bodyAllowed_ && !length && request_.version >= 11;
    if (bodyAllowed_ && !length && !chunked_)
      closeAfter_ = true;  // HTTP/1.0: the close ends the body
    // An unread body is not read to its end: the connection closes after this response. So it
    // does when the program is ending.
    if (!keepAlive_ || !bodyDone_ || slot_.draining()) closeAfter_ = true;
    ResponseHeadOptions options;
    options.contentLength = mayCarryLength ? length : std::nullopt;
    options.chunked = chunked_;
    options.close = closeAfter_;
    pendingHead_ = buildResponseHead(status, responseHeaders_, options);
    // A head that a body follows goes out with the body's first bytes, in one write.
    if (bodyAllowed_ && (chunked_ || (length && *length > 0))) co_return error_code{};
    co_return co_await flushHead();
  }

  asio::awaitable<error_code> writeBody(std::span<const char> data) override {
    if (!headWritten()) co_return make_error_code(asio::error::not_connected);
    if (!bodyAllowed_ || data.empty()) co_return error_code{};
    if (auto ec = checkLength(data.size())) co_return ec;
    const std::string size = chunked_ ? chunkHeader(data.size()) : std::string();
    std::array<asio::const_buffer, 4> parts{asio::buffer(pendingHead_), asio::buffer(size),
                                            asio::buffer(data.data(), data.size()),
                                            asio::buffer("\r\n", chunked_ ? 2 : 0)};
    auto [ec, n] = co_await asio::async_write(stream_, parts, kUseTuple);
    pendingHead_.clear();
    written_ += data.size();
    if (ec) broken_ = true;
    co_return ec;
  }

  asio::awaitable<error_code> writeFile(const ReadOnlyFile& file, std::uint64_t offset,
                                        std::uint64_t length) override {
    if (!headWritten()) co_return make_error_code(asio::error::not_connected);
    if (!bodyAllowed_ || length == 0) co_return error_code{};
    if (auto ec = checkLength(length)) co_return ec;
    if (chunked_) pendingHead_ += chunkHeader(length);
    error_code ec = co_await sendFileBytes(file, offset, length);
    if (!ec && chunked_)
      std::tie(ec, std::ignore) =
          co_await asio::async_write(stream_, asio::buffer("\r\n", 2), kUseTuple);
    written_ += length;
    if (ec) broken_ = true;
    co_return ec;
  }

  asio::awaitable<error_code> finish() override {
    if (finished_) co_return error_code{};
    finished_ = true;
    if (!headWritten()) co_return make_error_code(asio::error::not_connected);
    if (chunked_) {
      pendingHead_ += "0\r\n\r\n";
      co_return co_await flushHead();
    }
    if (auto ec = co_await flushHead()) co_return ec;
    // A body shorter than announced leaves the client waiting for bytes that never come.
    if (bodyAllowed_ && declaredLength_ && written_ < *declaredLength_) broken_ = true;
    co_return error_code{};
  }

  bool cancelled() const override { return cancelled_; }

  // --- for the connection ---
  // The program's grace time is over: the handler is cancelled as if its client had gone.
  void cancel() {
    broken_ = true;
    cancelHandler();
  }
  // The handler is done: whatever reads the connection next wants every byte as it comes.
  void stopReadingBody() { markLowWater(1); }
  // The handler runs inside the connection's coroutine: its cancellation reaches the connection's
  // own operations too, so it is sent only while the handler runs.
  void setHandlerRunning(bool running) { handlerRunning_ = running; }
  bool finished() const { return finished_; }
  bool reusable() const { return !broken_ && !closeAfter_ && bodyDone_ && !cancelled_; }
  bool peerClosed() const { return peerWatchEnded_ && peerWatchError_; }

  // Waits until the watch on the idle connection has ended (it read the next request's first
  // bytes, or saw the peer go). The timer it waits on exists only for this wait.
  asio::awaitable<void> joinPeerWatch() {
    if (!peerWatchStarted_ || peerWatchEnded_) co_return;
    peerWatchDone_ =
        std::make_unique<asio::steady_timer>(stream_.get_executor(), Clock::time_point::max());
    co_await peerWatchDone_->async_wait(kUseTuple);
  }

 private:
  bool bodyEnded() const { return direct_ ? directLeft_ == 0 : parser_.is_done(); }

  // Once the parser has handed over the body bytes that came with the head, the rest of a body of
  // known length goes from the stream to the handler without a copy through the parser; it reads
  // no further than the body, so a pipelined next request stays in the stream.
  void startDirectBody() {
    const auto left = parser_.content_length_remaining();
    if (parser_.chunked() || !left) return;
    direct_ = true;
    directLeft_ = *left;
  }

  // Plain sockets only: the TLS stream waits for whole records itself, and a mark counted in body
  // bytes could exceed the ciphertext still to come when part of it is already read. A body read
  // sets its mark afresh each time, since its cap follows the receive buffer as the system grows
  // it; the reset to 1 is skipped when the mark already is 1.
  void markLowWater(std::uint64_t bytes) {
    if constexpr (!std::is_same_v<Stream, TlsStream>) {
      if (bytes == 1 && lowWater_ == 1) return;
      lowWater_ = setReceiveLowWater(static_cast<std::intptr_t>(socketOf(stream_).native_handle()),
                                     static_cast<std::size_t>(bytes));
    }
  }

  BodyRead failRead(error_code ec) {
    broken_ = true;
    if (ec == bhttp::error::partial_message || ec == asio::error::eof ||
        ec == asio::error::connection_reset) {
      cancelled_ = true;
    }
    return BodyRead{0, ec};
  }

  // What is left of a request body the handler did not read, when its length is known and small
  // (the epilogue after a multipart body's final boundary): read and dropped before the reply, so
  // that the connection carries the next request instead of closing.
  // Checked before the coroutine is entered: its frame, with the scratch space, is too large for
  // the per-thread frame cache, and most requests have no rest.
  bool hasShortRest() const {
    if (bodyDone_ || broken_ || expectContinue_) return false;
    if (direct_) return directLeft_ <= kShortRestLimit;
    const auto rest = parser_.content_length_remaining();
    return rest && *rest <= kShortRestLimit;
  }
  asio::awaitable<void> readShortRest() {
    std::array<char, 4096> scratch;
    while (!bodyDone_) {
      const BodyRead got = co_await readBody(scratch);
      if (got.error || got.size == 0) break;
    }
  }

  asio::awaitable<error_code> flushHead() {
    if (pendingHead_.empty()) co_return error_code{};
    auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(pendingHead_), kUseTuple);
    pendingHead_.clear();
    if (ec) broken_ = true;
    co_return ec;
  }

  error_code checkLength(std::uint64_t more) {
    if (declaredLength_ && written_ + more > *declaredLength_) {
      broken_ = true;
      return make_error_code(bhttp::error::body_limit);
    }
    return {};
  }

  static std::string chunkHeader(std::uint64_t size) {
    char text[32];
    const int n =
        std::snprintf(text, sizeof text, "%llx\r\n", static_cast<unsigned long long>(size));
    return std::string(text, static_cast<std::size_t>(n));
  }

  // Once the body is read the connection is idle until the response is done; a watch on it then
  // tells when the client goes away, and cancels the handler. The buffer is empty until the next
  // request, so its storage goes back while the handler works (a state request may wait long).
  void bodyFinished() {
    bodyDone_ = true;
    markLowWater(1);
    // Bytes of a pipelined next request are already here: it is read next, nothing to watch.
    if (peerWatchStarted_ || buffer_.size() > 0) return;
    peerWatchStarted_ = true;
    buffer_.shrink_to_fit();
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // Readable ciphertext may be no request byte (a key update, the peer's close_notify): the
      // stream tells by a read, into a few bytes of the exchange's own.
      stream_.async_read_some(asio::buffer(watched_), [this](error_code ec, std::size_t n) {
        buffer_.commit(asio::buffer_copy(buffer_.prepare(n), asio::buffer(watched_, n)));
        peerWatchEnded(ec);
      });
    } else {
      // Readable with nothing to read is the client's end; bytes of a next request stay in the
      // socket for the next head's read.
      socketOf(stream_).async_wait(tcp::socket::wait_read, [this](error_code ec) {
        std::size_t arrived = 0;
        if (!ec) arrived = socketOf(stream_).available(ec);
        if (!ec && arrived == 0) ec = asio::error::eof;
        peerWatchEnded(ec);
      });
    }
  }

  void peerWatchEnded(error_code ec) {
    peerWatchEnded_ = true;
    if (ec) {
      peerWatchError_ = true;
      cancelHandler();
    }
    if (peerWatchDone_) peerWatchDone_->cancel();
  }

  void cancelHandler() {
    cancelled_ = true;
    if (handlerRunning_) slot_.cancellation().emit(asio::cancellation_type::terminal);
  }

  // The pending head first, then the file's bytes.
  asio::awaitable<error_code> sendFileBytes(const ReadOnlyFile& file, std::uint64_t offset,
                                            std::uint64_t length) {
    if constexpr (!std::is_same_v<Stream, TlsStream>) {
      tcp::socket& socket = socketOf(stream_);
      error_code ec;
      socket.non_blocking(true, ec);
      // Held back for the file's first bytes, the head leaves in their segment: sent alone, it
      // was a small packet of its own, and a 100 MiB range reply on loopback took a fifth longer.
      if (!ec) pendingHead_.erase(0, sendAheadOfFile(socket.native_handle(), pendingHead_));
      if (!ec) ec = co_await flushHead();
      while (!ec && length > 0) {
        std::error_code sysEc;
        const auto sent = sendFileChunk(
            socket.native_handle(), file.nativeHandle(), offset,
            static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 30)), sysEc);
        if (!sent) break;  // no zero-copy call here: copy below
        if (sysEc == std::errc::operation_would_block) {
          std::tie(ec) = co_await socket.async_wait(tcp::socket::wait_write, kUseTuple);
          continue;
        }
        if (sysEc) co_return error_code(sysEc.value(), boost::system::generic_category());
        if (*sent == 0) co_return make_error_code(asio::error::eof);  // the file shrank
        if (fileObserver_) co_await fileObserver_->sentRange(file, offset, *sent);
        offset += *sent;
        length -= *sent;
      }
      if (ec || length == 0) co_return ec;
    }
    const error_code headEc = co_await flushHead();
    if (headEc) co_return headEc;
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyChunk)));
    while (length > 0) {
      std::error_code readEc;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk.size()));
      const std::size_t got = file.readAt(offset, std::span(chunk.data(), want), readEc);
      if (readEc) co_return error_code(readEc.value(), boost::system::generic_category());
      if (got == 0) co_return make_error_code(asio::error::eof);
      auto [ec, n] =
          co_await asio::async_write(stream_, asio::buffer(chunk.data(), got), kUseTuple);
      if (ec) co_return ec;
      if (fileObserver_) fileObserver_->sentBytes(offset, std::span(chunk.data(), got));
      offset += got;
      length -= got;
    }
    co_return error_code{};
  }

  Stream& stream_;
  beast::flat_buffer& buffer_;
  Parser& parser_;
  ConnectionSlot& slot_;
  std::unique_ptr<asio::steady_timer> peerWatchDone_;  // while the connection joins the watch
  bool expectContinue_ = false;
  bool direct_ = false;
  std::uint64_t directLeft_ = 0;  // of a body read directly
  std::size_t lowWater_ = 1;      // the socket's receive mark; 0 when unknown
  bool keepAlive_ = true;
  bool bodyDone_ = false;
  bool bodyAllowed_ = false;
  bool chunked_ = false;
  bool closeAfter_ = false;
  bool finished_ = false;
  bool broken_ = false;
  bool cancelled_ = false;
  bool handlerRunning_ = false;
  bool peerWatchStarted_ = false;
  bool peerWatchEnded_ = false;
  bool peerWatchError_ = false;
  std::optional<std::uint64_t> declaredLength_;
  std::uint64_t written_ = 0;
  std::string pendingHead_;  // the response head (and framing) not yet written
  // What the watch on an idle TLS connection read: the start of a pipelined next request.
  std::array<char, 32> watched_;
};

template <class Stream>
asio::awaitable<void> drainAndClose(Stream& stream, beast::flat_buffer& buffer,
                                    Deadline& deadline) {
  tcp::socket& socket = socketOf(stream);
  error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  if (!ec) {
    deadline.arm(Clock::now() + kDrainTime);
    std::size_t drained = 0;
    while (drained < kDrainLimit) {
      buffer.clear();
      auto [readEc, n] = co_await socket.async_read_some(buffer.prepare(64 * 1024), kUseTuple);
      if (readEc) break;
      drained += n;
    }
    deadline.disarm();
  }
  socket.close(ec);
}

template <class Stream>
asio::awaitable<bool> replyBadRequest(Stream& stream, int status, std::string_view message) {
  HeaderList fields;
  fields.set("Content-Type", "text/plain; charset=utf-8");
  fields.set("X-Content-Type-Options", "nosniff");
  std::string body = std::to_string(status) + " " + std::string(message) + "\n";
  ResponseHeadOptions options;
  options.contentLength = body.size();
  options.close = true;
  std::string bytes = buildResponseHead(status, fields, options) + body;
  auto [ec, n] = co_await asio::async_write(stream, asio::buffer(bytes), kUseTuple);
  co_return !ec;
}

template <class Stream>
Request requestFrom(const RequestParser& parser, Stream& stream, const RequestTarget& target,
                    const std::string& peer) {
  const auto& message = parser.get();
  Request r;
  r.method = std::string(message.method_string());
  r.target = std::string(message.target());
  r.path = target.path;
  r.rawQuery = target.rawQuery;
  for (const auto& field : message) r.headers.add(field.name_string(), field.value());
  r.host = std::string(r.headers.value("Host"));
  r.remoteIp = peer;
  r.secure = isTls(stream);
  r.version = static_cast<int>(message.version());
  return r;
}

// Reads a request head within the limit, checks it and hands the request to the exchange; false
// when the connection ends instead (after an error reply to a head it cannot serve). A coroutine
// of its own, as is the exchange's end below: the connection's frame stays alive while its
// handler waits (a long poll), and keeps none of these steps' state.
template <class Stream>
asio::awaitable<bool> readRequest(Stream& stream, beast::flat_buffer& buffer, RequestParser& parser,
                                  Deadline& deadline, Clock::time_point headDeadline,
                                  H1Exchange<Stream>& exchange, ConnectionSlot& slot) {
  deadline.arm(headDeadline);
  auto [readEc, n] = co_await bhttp::async_read_header(stream, buffer, parser, kUseTuple);
  deadline.disarm();
  slot.setIdle(false);
  int refusal = 0;
  std::optional<RequestTarget> target;
  if (readEc) {
    const bool quiet =
        deadline.expired() || readEc == asio::error::eof || readEc == bhttp::error::end_of_stream ||
        readEc == asio::error::connection_reset || readEc == asio::error::operation_aborted;
    if (quiet) co_return false;
    refusal = readEc == bhttp::error::header_limit ? 431 : 400;
  } else {
    target = parseRequestTarget(parser.get().target());
    // RFC 9112 section 6.3: a request whose last transfer coding is not chunked has no length
    // anyone could agree on (request smuggling lives there).
    const bool unframed =
        parser.get().count(bhttp::field::transfer_encoding) > 0 && !parser.chunked();
    if (!target || unframed) refusal = 400;
  }
  if (refusal != 0) {
    co_await replyBadRequest(stream, refusal,
                             refusal == 431 ? "Request Header Fields Too Large" : "Bad Request");
    co_await drainAndClose(stream, buffer, deadline);
    co_return false;
  }
  exchange.start(requestFrom(parser, stream, *target, slot.peer()), parser.keep_alive());
  // The request has its own copy of the fields: the parser's go while the handler works.
  parser.get().clear();
  co_return true;
}

// After the handler: the reply finished (an empty 200 for a handler that wrote nothing, a 500 for
// one that failed before it wrote), then the connection made idle for its next request. False when
// the connection ends here.
template <class Stream>
asio::awaitable<bool> endExchange(H1Exchange<Stream>& exchange, bool failed, Stream& stream,
                                  beast::flat_buffer& buffer, Deadline& deadline,
                                  ConnectionSlot& slot, const ServerOptions& options,
                                  Clock::time_point& headDeadline) {
  if (failed) {
    if (!exchange.headWritten()) co_await replyBadRequest(stream, 500, "Internal Server Error");
  } else if (!exchange.cancelled()) {
    if (!exchange.headWritten()) co_await exchange.writeHead(200, 0);
    co_await exchange.finish();
  }
  error_code ignored;
  if (failed || !exchange.reusable()) {
    socketOf(stream).cancel(ignored);  // ends the watch on the idle connection
    co_await exchange.joinPeerWatch();
    if (!exchange.cancelled()) co_await drainAndClose(stream, buffer, deadline);
    co_return false;
  }
  if (slot.draining()) {
    socketOf(stream).cancel(ignored);
    co_await exchange.joinPeerWatch();
    co_return false;
  }
  // Idle from here: the next request head must be complete within the head limit, or the
  // connection goes (idle connections would otherwise hold descriptors for ever).
  headDeadline = Clock::now() + options.headerTimeout;
  deadline.arm(headDeadline);
  slot.setIdle(true);
  co_await exchange.joinPeerWatch();
  co_return !exchange.peerClosed();
}

template <class Stream>
asio::awaitable<void> serveConnection(Stream& stream, const Handler& handler,
                                      const ServerOptions& options, Clock::time_point headDeadline,
                                      ConnectionSlot& slot) {
  tcp::socket& socket = socketOf(stream);
  beast::flat_buffer buffer;
  Deadline deadline(socket);
  H1Exchange<Stream>* inProgress = nullptr;
  // Stop requests from the connection table. Idle, the connection goes at once (cancelled rather
  // than closed on a drain, so TLS can still say goodbye); in a request, it closes after it, or
  // now when the grace time is over.
  slot.onStop([&](StopKind kind) {
    error_code ignored;
    if (slot.idle()) {
      if (kind == StopKind::idle) {
        socket.close(ignored);
      } else {
        socket.cancel(ignored);
      }
    } else if (kind == StopKind::now) {
      if (inProgress) inProgress->cancel();
      socket.close(ignored);
    }
  });
  struct Unhook {
    ConnectionSlot& slot;
    ~Unhook() { slot.onStop({}); }
  } unhook{slot};
  for (;;) {
    slot.setIdle(true);
    if (slot.draining()) co_return;
    RequestParser parser;
    parser.body_limit(boost::none);
    parser.header_limit(kHeadLimit);
    H1Exchange<Stream> exchange(stream, buffer, parser, slot);
    const bool received =
        co_await readRequest(stream, buffer, parser, deadline, headDeadline, exchange, slot);
    if (!received) co_return;

    inProgress = &exchange;
    exchange.setHandlerRunning(true);
    std::exception_ptr failure;
    try {
      co_await handler(exchange);
    } catch (...) {
      failure = std::current_exception();
    }
    exchange.setHandlerRunning(false);
    exchange.stopReadingBody();
    inProgress = nullptr;
    // A cancelled handler leaves the coroutine cancelled, and one may have turned the throw on
    // cancellation off: neither is the connection's nor the next request's.
    co_await asio::this_coro::reset_cancellation_state();
    co_await asio::this_coro::throw_if_cancelled(true);
    // A handler whose client went away may end by the throw of its next wait: nothing to tell.
    if (failure && !exchange.cancelled()) {
      logLine("http: handler failed: " + failureText(failure));
    }
    const bool carriesOn = co_await endExchange(exchange, failure != nullptr, stream, buffer,
                                                deadline, slot, options, headDeadline);
    if (!carriesOn) co_return;
  }
}

}  // namespace

asio::awaitable<void> serveHttp1(asio::ip::tcp::socket socket, const Handler& handler,
                                 const ServerOptions& options,
                                 std::chrono::steady_clock::time_point firstHeadDeadline,
                                 ConnectionSlot& slot) {
  co_await serveConnection(socket, handler, options, firstHeadDeadline, slot);
}

asio::awaitable<void> serveHttp1(TlsStream& stream, const Handler& handler,
                                 const ServerOptions& options,
                                 std::chrono::steady_clock::time_point firstHeadDeadline,
                                 ConnectionSlot& slot) {
  // The session's own coroutine, without one around it: its caller awaits it at once and owns
  // what it refers to, and a waiting connection holds one frame less.
  return serveConnection(stream, handler, options, firstHeadDeadline, slot);
}

}  // namespace ravo::http
