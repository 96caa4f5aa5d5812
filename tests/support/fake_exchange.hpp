/*
 * Runs a coroutine handler against a scripted request body and records its response in memory. A
 * test builds a request, passes the handler to run, and afterwards inspects the public members and
 * header. The overridden operations complete without waiting on real I/O, and the write operations
 * append to one body string, in call order.
 */
#pragma once
// An in-memory Exchange for driving handlers without sockets. The body is delivered in the
// given chunks (one per read, cut to the reader's buffer), optionally followed by an error.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <deque>
#include <string>
#include <vector>

#include "http/exchange.hpp"

namespace ravo::test {

namespace asio = boost::asio;

class FakeExchange : public http::Exchange {
 public:
  explicit FakeExchange(http::Request request, std::vector<std::string> bodyChunks = {},
                        http::error_code bodyError = {})
      : chunks_(bodyChunks.begin(), bodyChunks.end()), bodyError_(bodyError) {
    request_ = std::move(request);
  }

  // Empty chunks are skipped because a count of 0 marks the end of the body here. With a 4-byte
  // buffer, a 10-byte chunk arrives as 4, 4 and 2 bytes. Once the chunks run out, every further
  // call returns 0 with bodyError_, which is a plain end when no error was given.
  asio::awaitable<http::BodyRead> readBody(std::span<char> buffer) override {
    while (!chunks_.empty() && chunks_.front().empty()) chunks_.pop_front();
    if (chunks_.empty()) co_return http::BodyRead{0, bodyError_};
    std::string& front = chunks_.front();
    const std::size_t n = std::min(buffer.size(), front.size());
    std::copy_n(front.data(), n, buffer.data());
    front.erase(0, n);
    bodyBytesRead += n;
    co_return http::BodyRead{n, {}};
  }

  asio::awaitable<http::error_code> writeHead(int status,
                                              std::optional<std::uint64_t> length) override {
    status_ = status;
    declaredLength = length;
    co_return http::error_code{};
  }

  asio::awaitable<http::error_code> writeBody(std::span<const char> data) override {
    // A HEAD response carries no body, so the bytes are dropped while the call still succeeds.
    if (request_.method != "HEAD") body.append(data.data(), data.size());
    co_return http::error_code{};
  }

  // Copies the range in pieces of at most 64 KiB: with full reads, 150000 bytes go as 65536, 65536
  // and 18928.
  asio::awaitable<http::error_code> writeFile(const ReadOnlyFile& file, std::uint64_t offset,
                                              std::uint64_t length) override {
    std::vector<char> buffer(64 * 1024);
    while (length > 0) {
      std::error_code ec;
      const std::size_t got = file.readAt(
          offset, std::span(buffer.data(), std::min<std::uint64_t>(length, buffer.size())), ec);
      // A read of 0 bytes with length still left means the file ended early; without this exit the
      // loop would never finish. It is reported as EIO because readAt gave no error of its own.
      if (ec || got == 0)
        co_return http::error_code(ec ? ec.value() : EIO, boost::system::generic_category());
      if (request_.method != "HEAD") body.append(buffer.data(), got);
      // Must come before offset moves on, so that the observer gets the position where this piece
      // starts.
      if (fileObserver_) fileObserver_->sentBytes(offset, std::span(buffer.data(), got));
      offset += got;
      length -= got;
    }
    co_return http::error_code{};
  }

  asio::awaitable<http::error_code> finish() override {
    finished = true;
    co_return http::error_code{};
  }

  // Nothing in this class sets the flag; a test sets it to make the handler see a cancelled
  // exchange.
  bool cancelled() const override { return cancelledFlag; }

  // Runs `handler(*this)` to completion on a private io_context.
  template <class Handler>
  void run(Handler&& handler) {
    asio::io_context io;
    // Rethrowing here carries an exception from the handler out of io.run() and into the test,
    // where a detached coroutine would lose it.
    asio::co_spawn(io, handler(*this), [](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
    });
    io.run();
  }

  std::string header(std::string_view name) const {
    return std::string(responseHeaders_.value(name));
  }

  std::string body;
  std::optional<std::uint64_t> declaredLength;
  std::size_t bodyBytesRead = 0;
  bool finished = false;
  bool cancelledFlag = false;

 private:
  std::deque<std::string> chunks_;
  http::error_code bodyError_;
};

// A request as handlers see it, for tests.
inline http::Request makeRequest(std::string method, std::string target,
                                 std::string remoteIp = "127.0.0.1") {
  http::Request r;
  r.method = std::move(method);
  // Copied, not moved, because target is still split below.
  r.target = target;
  // "/a?b=1" gives path "/a" and query "b=1". Without a '?', q is npos, so substr(0, q) takes the
  // whole target and the query stays empty.
  const auto q = target.find('?');
  r.path = target.substr(0, q);
  r.rawQuery = q == std::string::npos ? "" : target.substr(q + 1);
  r.remoteIp = std::move(remoteIp);
  r.host = "127.0.0.1:8775";
  return r;
}

}  // namespace ravo::test
