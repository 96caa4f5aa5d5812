#include "http/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

#include "http/sessions.hpp"

namespace ravo::http {

using tcp = asio::ip::tcp;

boost::system::result<tcp::acceptor> openListener(asio::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return ec;
  return acceptor;
}

namespace {

// Errors that concern one connection or a passing shortage, after which accepting goes on.
bool transientAcceptError(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::connection_reset ||
         ec == boost::system::errc::too_many_files_open_in_system ||
         ec == boost::system::errc::protocol_error;
}

}  // namespace

asio::awaitable<error_code> serveHttp(tcp::acceptor acceptor, Handler handler,
                                      ServerOptions options) {
  auto shared = std::make_shared<const Handler>(std::move(handler));
  auto backoff = std::chrono::milliseconds(5);
  for (;;) {
    tcp::socket socket(asio::make_strand(acceptor.get_executor()));
    auto [ec] = co_await acceptor.async_accept(socket, asio::as_tuple(asio::use_awaitable));
    if (ec) {
      if (!transientAcceptError(ec)) co_return ec;
      // Out of descriptors: wait for connections to end rather than spin.
      asio::steady_timer pause(acceptor.get_executor(), backoff);
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(5);
    const auto headDeadline = std::chrono::steady_clock::now() + options.headerTimeout;
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto executor = socket.get_executor();
    asio::co_spawn(
        executor,
        [socket = std::move(socket), shared, options,
         headDeadline]() mutable -> asio::awaitable<void> {
          co_await serveHttp1(std::move(socket), *shared, options, headDeadline);
        },
        asio::detached);
  }
}

}  // namespace ravo::http
