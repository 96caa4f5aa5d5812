#pragma once
// Connection sessions, for the listeners inside this folder. Heavy headers (Beast, OpenSSL) stay
// in the .cpp files that implement these.
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <string_view>

#include "http/connection_table.hpp"
#include "http/handler.hpp"
#include "http/server.hpp"

namespace ravo::http {

class TlsStream;

// Starts a connection's session coroutine on `executor`, bound to the slot's cancellation signal,
// which keeps the slot until the coroutine has ended. What it throws is logged as `what`.
void startSession(const asio::any_io_executor& executor, asio::awaitable<void> session,
                  std::shared_ptr<ConnectionSlot> slot, std::string_view what);

// Serves HTTP/1.1 on a connection until the peer closes it, a request asks to close, or the
// connection table stops it. The first request head must arrive by `firstHeadDeadline`. The
// handler runs inside the calling coroutine, which startSession has started: its cancellation
// is the one that reaches the handler.
asio::awaitable<void> serveHttp1(asio::ip::tcp::socket socket, const Handler& handler,
                                 const ServerOptions& options,
                                 std::chrono::steady_clock::time_point firstHeadDeadline,
                                 ConnectionSlot& slot);
// The same over an established TLS connection.
asio::awaitable<void> serveHttp1(TlsStream& stream, const Handler& handler,
                                 const ServerOptions& options,
                                 std::chrono::steady_clock::time_point firstHeadDeadline,
                                 ConnectionSlot& slot);

}  // namespace ravo::http
