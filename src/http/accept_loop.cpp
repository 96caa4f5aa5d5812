#include "http/accept_loop.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/use_tuple.hpp"

namespace ravo::http {
namespace {

using tcp = asio::ip::tcp;

bool transientAcceptError(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::connection_reset ||
         ec == boost::system::errc::too_many_files_open_in_system ||
         ec == boost::system::errc::protocol_error;
}

// Runs on a strand, where the table's stop request closes the acceptor.
asio::awaitable<error_code> acceptOnStrand(tcp::acceptor& acceptor, const ServerOptions& options,
                                           const ConnectionStart& start) {
  auto listener = options.connections->addListener(co_await asio::this_coro::executor);
  listener->onStop([&acceptor](StopKind) {
    error_code ignored;
    acceptor.close(ignored);
  });
  auto backoff = std::chrono::milliseconds(5);
  error_code ended;
  for (;;) {
    tcp::socket socket(options.connectionExecutor ? options.connectionExecutor()
                                                  : asio::make_strand(acceptor.get_executor()));
    // The accept itself reports the peer: no lookup per connection.
    tcp::endpoint peer;
    auto [ec] = co_await acceptor.async_accept(socket, peer, kUseTuple);
    if (ec) {
      if (listener->draining() || !acceptor.is_open()) {
        ended = asio::error::operation_aborted;
        break;
      }
      if (!transientAcceptError(ec)) {
        ended = ec;
        break;
      }
      // Out of descriptors: wait for connections to end rather than spin.
      asio::steady_timer pause(acceptor.get_executor(), backoff);
      co_await pause.async_wait(kUseTuple);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(5);
    auto slot = options.connections->admit(peer.address().to_string(), socket.get_executor());
    if (!slot) continue;  // the socket closes here
    const auto deadline = std::chrono::steady_clock::now() + options.headerTimeout;
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (options.onLocalAddress) {
      const auto local = socket.local_endpoint(ignored);
      if (!ignored) options.onLocalAddress(local.address());
    }
    start(std::move(socket), deadline, std::move(slot));
  }
  listener->onStop({});
  co_return ended;
}

}  // namespace

asio::awaitable<error_code> acceptConnections(tcp::acceptor& acceptor, const ServerOptions& options,
                                              const ConnectionStart& start) {
  co_return co_await asio::co_spawn(asio::make_strand(acceptor.get_executor()),
                                    acceptOnStrand(acceptor, options, start), asio::use_awaitable);
}

}  // namespace ravo::http
