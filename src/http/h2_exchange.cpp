#include "http/h2_exchange.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/container/small_vector.hpp>
#include <cstring>
#include <ctime>
#include <string>

#include "http/request_target.hpp"
#include "http/response_head.hpp"
#include "http/spawn_failure.hpp"
#include "http/use_tuple.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ravo::http {
namespace {

using Clock = std::chrono::steady_clock;

// Response bytes a stream holds before the handler waits: enough to keep the writer busy while
// the handler fetches the next piece, small enough for 100 streams per connection.
constexpr std::size_t kOutboxLimit = 256 * 1024;
// A body piece this large is framed from the handler's buffer rather than copied into the outbox
// first; the handler waits until the writer has taken it. Smaller pieces are gathered in the
// outbox, so that many small writes still make full frames.
constexpr std::size_t kLendAtLeast = 16 * 1024;
// A file is read in pieces of at least this size (or what is left of it).
constexpr std::size_t kMinFileRead = 32 * 1024;
constexpr std::size_t kMaxFileRead = 128 * 1024;
// A handler waiting in readBody is woken once this much of the request body has come (or its
// buffer is full, or the body has ended): 64 KiB for bytes kept in the inbox, up to 1 MiB put
// straight into the handler's own buffer. Both stay far below the stream's window, so the peer
// keeps sending while the handler sleeps.
constexpr std::size_t kBodyWakeThreshold = 64 * 1024;
constexpr std::size_t kLentBodyWakeThreshold = 1024 * 1024;
// Fields a request or response head usually has, besides the pseudo-fields.
constexpr std::size_t kUsualFieldCount = 8;

// Fields that belong to one HTTP/1.1 connection; HTTP/2 peers treat them as malformed.
bool connectionSpecific(std::string_view name) {
  for (std::string_view banned : {"connection", "keep-alive", "proxy-connection",
                                  "transfer-encoding", "upgrade", "content-length"}) {
    if (equalsIgnoringAsciiCase(name, banned)) return true;
  }
  return false;
}

nghttp2_nv field(std::string_view name, std::string_view value) {
  return nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                    reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
                    value.size(), NGHTTP2_NV_FLAG_NONE};
}

ssize_t readResponseCallback(nghttp2_session*, std::int32_t, std::uint8_t*, std::size_t length,
                             std::uint32_t* dataFlags, nghttp2_data_source* source, void*) {
  return static_cast<Http2Exchange*>(source->ptr)->planResponse(length, dataFlags);
}

error_code streamGone() {
  return make_error_code(asio::error::connection_reset);
}

}  // namespace

// --- ByteQueue ---

ByteQueue::Block& ByteQueue::blockWithRoom(std::size_t n) {
  if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().tail >= n) {
    return blocks_.back();
  }
  // An empty last block too small for `n` (left by a prepare that kept nothing) makes way.
  if (!blocks_.empty() && blocks_.back().head == blocks_.back().tail) {
    recycle(std::move(blocks_.back()));
    blocks_.pop_back();
  }
  if (spare_ && spare_->capacity >= n) {
    blocks_.push_back(std::move(*spare_));
    spare_.reset();
  } else {
    const std::size_t capacity = std::max(n, nextCapacity_);
    blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity});
    nextCapacity_ = std::min(2 * nextCapacity_, kBlockSize);
  }
  return blocks_.back();
}

void ByteQueue::recycle(Block block) {
  if (spare_ && spare_->capacity >= block.capacity) return;
  block.head = block.tail = 0;
  spare_ = std::move(block);
}

void ByteQueue::append(std::span<const char> data) {
  while (!data.empty()) {
    Block& block = blockWithRoom(1);
    const std::size_t n = std::min(data.size(), block.capacity - block.tail);
    std::memcpy(block.bytes.get() + block.tail, data.data(), n);
    block.tail += n;
    size_ += n;
    data = data.subspan(n);
  }
}

std::span<char> ByteQueue::prepare(std::size_t n) {
  Block& block = blockWithRoom(n);
  return std::span(block.bytes.get() + block.tail, n);
}

void ByteQueue::commit(std::size_t used) {
  if (used == 0) return;
  blocks_.back().tail += used;
  size_ += used;
}

std::size_t ByteQueue::take(std::span<char> out) {
  std::size_t copied = 0;
  while (copied < out.size() && !blocks_.empty()) {
    Block& block = blocks_.front();
    const std::size_t n = std::min(out.size() - copied, block.tail - block.head);
    if (n > 0) std::memcpy(out.data() + copied, block.bytes.get() + block.head, n);
    block.head += n;
    copied += n;
    if (block.head < block.tail) break;
    if (blocks_.size() == 1) {
      block.head = block.tail = 0;  // the producer writes on into it from the start
      break;
    }
    recycle(std::move(block));
    blocks_.erase(blocks_.begin());
  }
  size_ -= copied;
  return copied;
}

void ByteQueue::clear() {
  for (Block& block : blocks_) recycle(std::move(block));
  blocks_.clear();
  size_ = 0;
}

// --- Http2Exchange ---

Http2Exchange::Http2Exchange(Http2Link& link, std::int32_t streamId,
                             const asio::any_io_executor& executor, Request base)
    : link_(link), streamId_(streamId), wake_(executor), executor_(executor) {
  request_ = std::move(base);
  request_.headers.reserve(kUsualFieldCount);
  responseHeaders_.reserve(kUsualFieldCount);
}

bool Http2Exchange::addRequestField(std::string_view name, std::string_view value) {
  headBytes_ += name.size() + value.size();
  if (headBytes_ > kHttp2HeadLimit) return false;
  if (name == ":method") {
    request_.method = std::string(value);
  } else if (name == ":path") {
    request_.target = std::string(value);
  } else if (name == ":authority") {
    request_.host = std::string(value);
  } else if (!name.empty() && name.front() != ':') {
    if (name == "host" && request_.host.empty()) request_.host = std::string(value);
    request_.headers.add(name, value);
  }
  return true;
}

bool Http2Exchange::requestHeadComplete() {
  expectContinue_ = equalsIgnoringAsciiCase(request_.headers.value("expect"), "100-continue");
  const auto target = parseRequestTarget(request_.target);
  if (!target) {
    handlerDone_ = true;
    reply(400, "Bad Request");
    releaseRequestBody();
    return false;
  }
  request_.path = target->path;
  request_.rawQuery = target->rawQuery;
  handlerRunning_ = true;
  return true;
}

void Http2Exchange::receiveBody(const std::uint8_t* data, std::size_t size) {
  if (discardBody_) {
    nghttp2_session_consume(link_.session(), streamId_, size);
    link_.wakeWriter();
    return;
  }
  link_.bodyReceived(size);
  auto bytes = std::span(reinterpret_cast<const char*>(data), size);
  // Straight into the buffer of a waiting handler, saving a copy through the inbox.
  if (!reader_.empty() && inbox_.empty()) {
    const std::size_t n = std::min(bytes.size(), reader_.size() - delivered_);
    std::memcpy(reader_.data() + delivered_, bytes.data(), n);
    delivered_ += n;
    bytes = bytes.subspan(n);
    if (delivered_ == reader_.size()) wake();
  }
  if (!bytes.empty()) inbox_.append(bytes);
  // Woken for a good piece, at the end of the body, or by the connection (flushBody): a handler
  // woken for every TLS record would write its file in small pieces, and one that lent the file
  // pool's buffer takes it back full rather than in inbox-sized pieces.
  const std::size_t wakeAt = inbox_.empty() && !reader_.empty()
                                 ? std::min(reader_.size(), kLentBodyWakeThreshold)
                                 : kBodyWakeThreshold;
  if (inbox_.size() + delivered_ >= wakeAt) wake();
}

void Http2Exchange::flushBody() {
  if (delivered_ > 0 || !inbox_.empty()) wake();
}

std::size_t Http2Exchange::lendEnded() {
  const std::size_t got = delivered_;
  consumed(got);
  reader_ = {};
  delivered_ = 0;
  return got;
}

void Http2Exchange::consumed(std::size_t n) {
  if (!windowOpen_ || n == 0) return;
  link_.bodyReturned(n);
  nghttp2_session_consume(link_.session(), streamId_, n);
  link_.wakeWriter();
}

void Http2Exchange::requestBodyEnded() {
  bodyEnded_ = true;
  wake();
}

void Http2Exchange::responseSent() {
  responseSent_ = true;
  stopRequestBodyIfDone();
}

void Http2Exchange::streamClosed(std::uint32_t errorCode) {
  closed_ = true;
  if (errorCode != NGHTTP2_NO_ERROR || !responseSent_) cancelled_ = true;
  // The stream's window is gone with it; what the handler has not read still counts against
  // the connection's window.
  if (windowOpen_ && inbox_.size() + delivered_ > 0) {
    link_.bodyReturned(inbox_.size() + delivered_);
    nghttp2_session_consume_connection(link_.session(), inbox_.size() + delivered_);
  }
  windowOpen_ = false;
  if (cancelled_) {
    dropResponseBody();
    cancelHandler();
  }
  wake();
}

void Http2Exchange::connectionEnded() {
  if (!closed_ && !handlerDone_) cancelled_ = true;
  closed_ = true;
  windowOpen_ = false;
  dropResponseBody();
  cancelHandler();
  wake();
}

void Http2Exchange::cancelHandler() {
  if (!handlerRunning_ || handlerDone_) return;
  // Posted: the handler's cancellation handlers must not run inside an nghttp2 callback.
  asio::post(executor_, [self = shared_from_this()] {
    if (!self->handlerDone_) self->cancelSignal_.emit(asio::cancellation_type::terminal);
  });
}

ssize_t Http2Exchange::planResponse(std::size_t length, std::uint32_t* dataFlags) {
  if (!responseOpen()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
  const std::size_t pending = outbox_.size() + lent_.size();
  const std::size_t n = std::min(length, pending);
  if (n == pending && finished_) {
    *dataFlags |= NGHTTP2_DATA_FLAG_EOF;
  } else if (n == 0) {
    deferred_ = true;
    return NGHTTP2_ERR_DEFERRED;
  }
  // The connection copies the bytes straight into its write (takeResponse), saving a copy
  // through the session's frame buffer.
  *dataFlags |= NGHTTP2_DATA_FLAG_NO_COPY;
  return static_cast<ssize_t>(n);
}

void Http2Exchange::takeResponse(std::span<char> out) {
  // The outbox holds what was written before the lent piece; planResponse planned no more than
  // both hold.
  const std::size_t fromOutbox = outbox_.take(out);
  if (fromOutbox < out.size()) {
    const std::size_t n = out.size() - fromOutbox;
    std::memcpy(out.data() + fromOutbox, lent_.data(), n);
    lent_ = lent_.subspan(n);
  }
  if (waitingForRoom_) {
    lastProgress_ = Clock::now();
    if (lent_.empty() && outbox_.size() <= kOutboxLimit / 2) wake();
  }
}

void Http2Exchange::dropResponseBody() {
  outbox_.clear();
  if (!lent_.empty()) lentDropped_ = true;
  lent_ = {};
}

void Http2Exchange::resumeResponse() {
  if (deferred_) {
    deferred_ = false;
    nghttp2_session_resume_data(link_.session(), streamId_);
  }
  link_.wakeWriter();
}

void Http2Exchange::resetStream(std::uint32_t errorCode) {
  if (closed_ || link_.closing()) return;
  nghttp2_submit_rst_stream(link_.session(), NGHTTP2_FLAG_NONE, streamId_, errorCode);
  dropResponseBody();
  link_.wakeWriter();
}

void Http2Exchange::releaseRequestBody() {
  consumed(inbox_.size());
  inbox_.clear();
  discardBody_ = true;
}

// RFC 9113 section 8.1: once the response is complete, a server may tell the client to stop
// sending a body nobody reads, with RST_STREAM(NO_ERROR).
void Http2Exchange::stopRequestBodyIfDone() {
  if (handlerDone_ && responseSent_ && !bodyEnded_ && !closed_) resetStream(NGHTTP2_NO_ERROR);
}

asio::awaitable<void> Http2Exchange::waitForEvent() {
  co_await wake_.asyncWait(kUseTuple);
}

void Http2Exchange::resetIfStalled(Clock::time_point now) {
  if (!waitingForRoom_ || stalled_ || now - lastProgress_ < link_.options().stallLimit) return;
  // The peer has left its window shut for the whole stall limit.
  stalled_ = true;
  resetStream(NGHTTP2_CANCEL);
  wake();
}

void Http2Link::wakeWriter() {
  if (nghttp2_session_want_write(session_)) writerWake_.notify();
}

asio::awaitable<BodyRead> Http2Exchange::readBody(std::span<char> buffer) {
  if (buffer.empty()) co_return BodyRead{};
  if (expectContinue_) {
    expectContinue_ = false;
    // The client holds the body back until it hears this.
    if (!headWritten() && responseOpen() && !bodyEnded_ && inbox_.empty()) {
      const nghttp2_nv status = field(":status", "100");
      nghttp2_submit_headers(link_.session(), NGHTTP2_FLAG_NONE, streamId_, nullptr, &status, 1,
                             nullptr);
      link_.wakeWriter();
    }
  }
  // Handing bytes back to the peer (consumed) only as the handler takes them is what keeps a
  // fast sender at the handler's pace.
  for (;;) {
    if (!inbox_.empty()) {
      const std::size_t n = inbox_.take(buffer);
      consumed(n);
      co_return BodyRead{n, {}};
    }
    if (bodyEnded_) co_return BodyRead{};
    if (closed_ || cancelled_ || link_.closing()) co_return BodyRead{0, streamGone()};
    // The buffer is lent to receiveBody only while this wait lasts.
    reader_ = buffer;
    delivered_ = 0;
    try {
      co_await waitForEvent();
    } catch (...) {
      lendEnded();  // the handler's coroutine was cancelled
      throw;
    }
    const std::size_t got = lendEnded();
    if (got > 0) co_return BodyRead{got, {}};
  }
}

error_code Http2Exchange::submitHead(int status, std::optional<std::uint64_t> length) {
  status_ = status;
  const bool noBody = request_.method == "HEAD" || status < 200 || status == 204 || status == 304;
  const bool mayCarryLength = status >= 200 && status != 204 && status != 304;
  declaredLength_ = length;
  bodyAllowed_ = !noBody && length != std::optional<std::uint64_t>(0);

  const std::string statusText = std::to_string(status);
  const std::string lengthText = length ? std::to_string(*length) : std::string();
  const std::string_view date = responseHeaders_.has("date") ? "" : currentHttpDate();
  // On the stack for the usual few fields; nghttp2 copies them.
  boost::container::small_vector<nghttp2_nv, 16> fields;
  fields.reserve(responseHeaders_.fields().size() + 3);
  fields.push_back(field(":status", statusText));
  for (const auto& [name, value] : responseHeaders_.fields()) {
    if (name.empty() || connectionSpecific(name) || !safeFieldText(name) || !safeFieldText(value))
      continue;
    fields.push_back(field(name, value));
  }
  if (length && mayCarryLength) fields.push_back(field("content-length", lengthText));
  if (!date.empty()) fields.push_back(field("date", date));

  nghttp2_data_provider provider{};
  provider.source.ptr = this;
  provider.read_callback = readResponseCallback;
  const int rv = nghttp2_submit_response(link_.session(), streamId_, fields.data(), fields.size(),
                                         bodyAllowed_ ? &provider : nullptr);
  if (rv != 0) return make_error_code(asio::error::fault);
  link_.wakeWriter();
  return {};
}

void Http2Exchange::reply(int status, std::string_view message) {
  responseHeaders_.set("Content-Type", "text/plain; charset=utf-8");
  responseHeaders_.set("X-Content-Type-Options", "nosniff");
  const std::string body = std::to_string(status) + " " + std::string(message) + "\n";
  if (submitHead(status, body.size())) return;
  if (bodyAllowed_) outbox_.append(body);
  written_ = body.size();
  finishNow();
}

asio::awaitable<error_code> Http2Exchange::writeHead(int status,
                                                     std::optional<std::uint64_t> length) {
  if (headWritten()) co_return make_error_code(asio::error::already_started);
  if (!responseOpen()) co_return streamGone();
  co_return submitHead(status, length);
}

error_code Http2Exchange::checkLength(std::uint64_t more) {
  if (declaredLength_ && written_ + more > *declaredLength_) {
    // More than announced cannot be framed; the client learns of it from the reset.
    resetStream(NGHTTP2_INTERNAL_ERROR);
    return make_error_code(asio::error::message_size);
  }
  return {};
}

asio::awaitable<error_code> Http2Exchange::waitForRoom(std::size_t wanted) {
  if (responseOpen() && kOutboxLimit - std::min(outbox_.size(), kOutboxLimit) < wanted) {
    waitingForRoom_ = true;
    lastProgress_ = Clock::now();
    while (responseOpen() && !stalled_ &&
           kOutboxLimit - std::min(outbox_.size(), kOutboxLimit) < wanted) {
      co_await waitForEvent();
    }
    waitingForRoom_ = false;
  }
  if (stalled_) co_return make_error_code(asio::error::timed_out);
  co_return responseOpen() ? error_code{} : streamGone();
}

asio::awaitable<error_code> Http2Exchange::writeBody(std::span<const char> data) {
  if (!headWritten()) co_return make_error_code(asio::error::not_connected);
  if (finished_) co_return make_error_code(asio::error::already_started);
  if (!bodyAllowed_ || data.empty()) co_return error_code{};
  if (auto ec = checkLength(data.size())) co_return ec;
  if (data.size() >= kLendAtLeast) co_return co_await lendBody(data);
  while (!data.empty()) {
    const error_code ec = co_await waitForRoom(1);
    if (ec) co_return ec;
    const std::size_t n = std::min(data.size(), kOutboxLimit - outbox_.size());
    outbox_.append(data.first(n));
    written_ += n;
    data = data.subspan(n);
    resumeResponse();
  }
  co_return error_code{};
}

asio::awaitable<error_code> Http2Exchange::lendBody(std::span<const char> data) {
  if (!responseOpen()) co_return streamGone();
  lent_ = data;
  lentDropped_ = false;
  written_ += data.size();
  resumeResponse();
  waitingForRoom_ = true;
  lastProgress_ = Clock::now();
  try {
    while (responseOpen() && !stalled_ && !lent_.empty()) co_await waitForEvent();
  } catch (...) {
    lent_ = {};  // the handler's coroutine was cancelled: its buffer goes away
    waitingForRoom_ = false;
    throw;
  }
  waitingForRoom_ = false;
  const bool taken = lent_.empty() && !lentDropped_;
  lent_ = {};
  if (taken) co_return error_code{};
  co_return stalled_ ? make_error_code(asio::error::timed_out) : streamGone();
}

asio::awaitable<error_code> Http2Exchange::writeFile(const ReadOnlyFile& file, std::uint64_t offset,
                                                     std::uint64_t length) {
  if (!headWritten()) co_return make_error_code(asio::error::not_connected);
  if (finished_) co_return make_error_code(asio::error::already_started);
  if (!bodyAllowed_ || length == 0) co_return error_code{};
  if (auto ec = checkLength(length)) co_return ec;
  while (length > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, kMinFileRead));
    const error_code ec = co_await waitForRoom(wanted);
    if (ec) co_return ec;
    const std::size_t room = std::min(kOutboxLimit - outbox_.size(), kMaxFileRead);
    const auto space =
        outbox_.prepare(static_cast<std::size_t>(std::min<std::uint64_t>(length, room)));
    std::error_code readEc;
    const std::size_t got = file.readAt(offset, space, readEc);
    if (!readEc && fileObserver_) fileObserver_->sentBytes(offset, space.first(got));
    outbox_.commit(readEc ? 0 : got);
    if (readEc) co_return error_code(readEc.value(), boost::system::generic_category());
    if (got == 0) co_return make_error_code(asio::error::eof);  // the file shrank
    offset += got;
    length -= got;
    written_ += got;
    resumeResponse();
  }
  co_return error_code{};
}

error_code Http2Exchange::finishNow() {
  if (finished_) return {};
  if (!headWritten()) return make_error_code(asio::error::not_connected);
  finished_ = true;
  if (!bodyAllowed_) return {};
  if (!responseOpen()) return streamGone();
  // A body shorter than announced must not look complete to the client.
  if (declaredLength_ && written_ < *declaredLength_) {
    resetStream(NGHTTP2_INTERNAL_ERROR);
    return make_error_code(asio::error::message_size);
  }
  resumeResponse();
  return {};
}

asio::awaitable<error_code> Http2Exchange::finish() {
  co_return finishNow();
}

void Http2Exchange::handlerEnded(std::exception_ptr failure) {
  handlerDone_ = true;
  if (failure && !cancelled_) logLine("http: handler failed: " + failureText(failure));
  if (responseOpen()) {
    if (failure) {
      if (!headWritten()) {
        reply(500, "Internal Server Error");
      } else if (!finished_) {
        resetStream(NGHTTP2_INTERNAL_ERROR);
      }
    } else if (!headWritten()) {
      // A handler that wrote nothing answers with an empty 200; an unfinished one is finished.
      if (!submitHead(200, 0)) finishNow();
    } else {
      finishNow();
    }
  }
  releaseRequestBody();
  stopRequestBodyIfDone();
}

}  // namespace ravo::http
