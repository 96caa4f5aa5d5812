#pragma once
// One HTTP request and its response, independent of the protocol version. Sessions (HTTP/1.1,
// HTTP/2) implement it; handlers see nothing else, so each handler is written once for both
// versions and can be driven without sockets (tests/support/fake_exchange.hpp).
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "http/header_list.hpp"
#include "platform/file.hpp"

namespace ravo::http {

namespace asio = boost::asio;
using boost::system::error_code;

struct Request {
  std::string method;
  std::string target;    // as sent: path and query, still percent-encoded
  std::string path;      // the path, percent-decoded
  std::string rawQuery;  // after "?", undecoded; "" when there is none
  HeaderList headers;
  std::string host;      // "Host" (HTTP/1.1) or ":authority" (HTTP/2)
  std::string remoteIp;  // the peer's address as text
  bool secure = false;   // arrived over TLS
  int version = 11;      // 10, 11 or 20
};

// Sees the bytes of a file in the order a response sends them, for work that wants them once (a
// digest). A transport that copies the file hands over each piece it sent; one that sends
// straight from the file (sendfile) names the range instead, which the page cache still holds.
class SentFileObserver {
 public:
  virtual ~SentFileObserver() = default;
  virtual void sentBytes(std::uint64_t offset, std::span<const char> bytes) = 0;
  virtual asio::awaitable<void> sentRange(const ReadOnlyFile& file, std::uint64_t offset,
                                          std::uint64_t length) = 0;
};

// size 0 with no error: the body has ended.
struct BodyRead {
  std::size_t size = 0;
  error_code error;
};

class Exchange {
 public:
  virtual ~Exchange() = default;

  const Request& request() const { return request_; }

  // Reads the next bytes of the request body into `buffer`. Bytes leave the connection only as
  // the handler asks for them, so a slow consumer slows the sender (flow control).
  virtual asio::awaitable<BodyRead> readBody(std::span<char> buffer) = 0;

  // Fields sent with the response head; handlers set them before writeHead.
  HeaderList& responseHeaders() { return responseHeaders_; }

  // Sends the status and the fields. With a length the body must be exactly that long; without
  // one it is streamed (chunked in HTTP/1.1). For HEAD requests body writes are dropped.
  virtual asio::awaitable<error_code> writeHead(int status,
                                                std::optional<std::uint64_t> length) = 0;
  virtual asio::awaitable<error_code> writeBody(std::span<const char> data) = 0;
  // Sends `length` bytes of `file` from `offset`, zero-copy where the transport allows it.
  virtual asio::awaitable<error_code> writeFile(const ReadOnlyFile& file, std::uint64_t offset,
                                                std::uint64_t length) = 0;
  // Completes the response.
  virtual asio::awaitable<error_code> finish() = 0;

  // Shows the file bytes of later writeFile calls to `observer` (nullptr: to none) once they are
  // sent.
  void observeFileBody(SentFileObserver* observer) { fileObserver_ = observer; }

  bool headWritten() const { return status_ != 0; }
  int status() const { return status_; }

  // True once the client has gone away (closed the connection, reset the stream). The handler's
  // coroutine is also cancelled then, so a pending wait ends with operation_aborted.
  virtual bool cancelled() const = 0;

 protected:
  Request request_;
  HeaderList responseHeaders_;
  int status_ = 0;
  SentFileObserver* fileObserver_ = nullptr;
};

}  // namespace ravo::http
