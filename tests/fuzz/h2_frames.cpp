// Raw HTTP/2 frames after the client preface, through the engine's HTTP/2 connection code on a
// TLS connection over an in-memory socket: no frame sequence may end the program or leave the
// connection running once the client has gone.
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "fuzz/fuzz_input.hpp"
#include "fuzz/size_answer.hpp"
#include "http/h2_session.hpp"
#include "http/tls_stream.hpp"
#include "http/tls_test_server.hpp"
#include "util/log.hpp"

using namespace ravo;
namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;

namespace {

using ClientStream = ssl::stream<asio::local::stream_protocol::socket>;
constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// The TLS set-up shared by all runs; each run makes a full handshake (most of its time).
struct Contexts {
  test::TestCertificate certificate;
  ssl::context server{ssl::context::tls_server};
  ssl::context client{ssl::context::tls_client};
  Contexts() {
    openLogFile("/dev/null");
    if (certificate.install(server.native_handle())) std::abort();
    client.set_verify_mode(ssl::verify_none);
  }
};

asio::awaitable<void> server(http::TlsStream& stream) {
  auto [ec] = co_await stream.async_handshake(asio::as_tuple(asio::use_awaitable));
  if (ec) std::abort();
  const http::Handler handler = fuzz::sizeAnswer;
  const auto connections = std::make_shared<http::ConnectionTable>();
  const auto slot = connections->admit("fuzz", stream.get_executor());
  co_await http::serveHttp2(stream, handler, http::Http2Options{}, *slot);
  // As the listener does when it drops the connection.
  http::error_code ignored;
  stream.next_layer().close(ignored);
}

asio::awaitable<void> client(ClientStream& stream, std::string frames) {
  auto tuple = asio::as_tuple(asio::use_awaitable);
  auto [ec] = co_await stream.async_handshake(ssl::stream_base::client, tuple);
  if (ec) std::abort();
  co_await asio::async_write(stream, asio::buffer(frames), tuple);
  // A half-close: the server reads the end of the connection and must wind everything down.
  stream.next_layer().shutdown(asio::socket_base::shutdown_send);
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto [readEc, n] = co_await stream.async_read_some(asio::buffer(buffer), tuple);
    if (readEc) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Contexts contexts;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();

  asio::io_context io;
  http::TlsStream serverStream(asio::ip::tcp::socket(io), contexts.server.native_handle());
  serverStream.next_layer().assign(asio::ip::tcp::v4(), fds[0]);
  ClientStream clientStream(io, contexts.client);
  clientStream.next_layer().assign(asio::local::stream_protocol(), fds[1]);

  std::string frames(kPreface);
  frames.append(reinterpret_cast<const char*>(data), size);
  auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  };
  asio::co_spawn(io, server(serverStream), rethrow);
  asio::co_spawn(io, client(clientStream, std::move(frames)), rethrow);
  io.run();
  return 0;
}
