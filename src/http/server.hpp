#pragma once
// Plain HTTP listeners: IPv4 on 0.0.0.0, HTTP/1.1, one coroutine per request.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/result.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "http/connection_table.hpp"
#include "http/handler.hpp"

namespace ravo::http {

struct ServerOptions {
  // Reading a request head must finish within this time, counted from the accept for a
  // connection's first request and from the end of the previous reply for each later one (an
  // idle keep-alive connection is closed then). Nothing else times out, so long uploads and long
  // polls are never cut.
  std::chrono::steady_clock::duration headerTimeout = std::chrono::seconds(30);
  // Told the local address of each accepted connection (the address the client reached) before
  // anything is read from it; empty: not asked.
  std::function<void(const asio::ip::address&)> onLocalAddress;
  // The open connections, shared by the listeners that should count together and be stopped
  // together; a listener without one makes its own.
  std::shared_ptr<ConnectionTable> connections;
  // Where each accepted connection lives for its whole life (for example the next of several
  // single-threaded contexts, so that it never crosses threads); empty: a strand of its own on
  // the listener's context.
  std::function<asio::any_io_executor()> connectionExecutor;
};

// Binds and listens on 0.0.0.0:port (IPv4 only).
boost::system::result<asio::ip::tcp::acceptor> openListener(asio::io_context& io,
                                                            std::uint16_t port);

// Accepts connections until the acceptor fails; each connection runs on the executor the options
// give it. Returns
// the error with which accepting ended.
asio::awaitable<error_code> serveHttp(asio::ip::tcp::acceptor acceptor, Handler handler,
                                      ServerOptions options);

}  // namespace ravo::http
