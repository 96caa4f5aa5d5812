// Raw bytes as an HTTP/1.1 client would send them, through the engine's own connection code (its
// parser, limits and error replies) over an in-memory socket: nothing the client sends may end
// the program, and whatever is answered is HTTP/1.1.
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/size_answer.hpp"
#include "http/sessions.hpp"
#include "util/log.hpp"

using namespace ravo;
namespace asio = boost::asio;

namespace {

asio::awaitable<void> client(asio::local::stream_protocol::socket peer, std::string_view request,
                             std::string& received) {
  // Errors come back as values, so a write that fails because the server closed early does not
  // throw, and the loop below still collects the answer.
  auto tuple = asio::as_tuple(asio::use_awaitable);
  co_await asio::async_write(peer, asio::buffer(request), tuple);
  // Ends the request while leaving the reading side open; the server sees the end of input instead
  // of waiting for more bytes.
  peer.shutdown(asio::socket_base::shutdown_send);
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto [ec, n] = co_await peer.async_read_some(asio::buffer(buffer), tuple);
    if (ec) break;
    received.append(buffer.data(), n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = openLogFile("/dev/null");
  (void)quiet;
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();

  asio::io_context io;
  asio::ip::tcp::socket server(io);
  // The descriptor is one end of a Unix socket pair, adopted as a TCP socket because that is the
  // type the connection code takes.
  server.assign(asio::ip::tcp::v4(), fds[0]);
  asio::local::stream_protocol::socket peer(io);
  peer.assign(asio::local::stream_protocol(), fds[1]);

  const http::Handler handler = fuzz::sizeAnswer;
  const http::ServerOptions options;
  std::string received;
  // An exception leaving either coroutine is thrown out of io.run(), where nothing catches it, so
  // the fuzzer sees a crash.
  auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  };
  const auto connections = std::make_shared<http::ConnectionTable>();
  const auto slot = connections->admit("fuzz", io.get_executor());
  asio::co_spawn(io,
                 http::serveHttp1(std::move(server), handler, options,
                                  std::chrono::steady_clock::now() + options.headerTimeout, *slot),
                 rethrow);
  asio::co_spawn(io, client(std::move(peer), request, received), rethrow);
  // Returns once both coroutines have finished. The request, buffer, handler and slot they refer
  // to are locals here and must outlive this call.
  io.run();
  // Silence is accepted, for instance on empty input; only bytes that were sent are checked.
  if (!received.empty())
    fuzz::check(received.starts_with("HTTP/1.1 "), "answers are HTTP/1.1", received.substr(0, 64));
  return 0;
}
