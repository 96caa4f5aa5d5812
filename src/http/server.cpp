/*
 * Opens the listening socket and runs the accept loop that turns each accepted connection into a
 * session of its own. The caller opens the acceptor first and hands it over together with the
 * handler; each session then holds shared ownership of that handler and its own copy of the
 * options.
 */
#include "http/server.hpp"

#include <memory>

#include "http/accept_loop.hpp"
#include "http/sessions.hpp"
#include "platform/listen_port.hpp"

namespace ravo::http {

using tcp = asio::ip::tcp;

namespace {

// The connection's own copies of what the session refers to: it may outlive the listener.
asio::awaitable<void> serveConnection(tcp::socket socket, std::shared_ptr<const Handler> handler,
                                      ServerOptions options,
                                      std::chrono::steady_clock::time_point deadline,
                                      std::shared_ptr<ConnectionSlot> slot) {
  co_await serveHttp1(std::move(socket), *handler, options, deadline, *slot);
}

}  // namespace

boost::system::result<tcp::acceptor> openListener(asio::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  // Needs the native handle, so it follows open, and it comes before bind claims the port. Once a
  // step fails the later ones are skipped, and returning the error destroys the acceptor, which
  // closes its socket.
  if (!ec) ec = holdListenPort(acceptor.native_handle());
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return ec;
  return acceptor;
}

asio::awaitable<error_code> serveHttp(tcp::acceptor acceptor, Handler handler,
                                      ServerOptions options) {
  // Set before any session copies the options, so all of them point to the same table.
  if (!options.connections) options.connections = std::make_shared<ConnectionTable>();
  auto shared = std::make_shared<const Handler>(std::move(handler));
  // Named, not a temporary of the co_await expression: g++ 12 would destroy that twice.
  const ConnectionStart start = [&](tcp::socket socket,
                                    std::chrono::steady_clock::time_point deadline,
                                    std::shared_ptr<ConnectionSlot> slot) {
    // Fetched before the socket is moved from in the next statement.
    auto executor = socket.get_executor();
    // The lambda refers to this coroutine's locals, but serveConnection takes its parameters by
    // value. The slot is copied here because startSession receives it too.
    auto session = serveConnection(std::move(socket), shared, options, deadline, slot);
    startSession(executor, std::move(session), std::move(slot), "http: connection failed");
  };
  co_return co_await acceptConnections(acceptor, options, start);
}

}  // namespace ravo::http
