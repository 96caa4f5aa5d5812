#pragma once
// The accept loop both listeners share.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "http/connection_table.hpp"
#include "http/server.hpp"

namespace ravo::http {

// Called for each accepted connection: its socket (on a strand of its own, no-delay set), the
// time by which its first request head (and, over TLS, its handshake) must have arrived, and its
// entry in the connection table.
using ConnectionStart = std::function<void(asio::ip::tcp::socket,
                                           std::chrono::steady_clock::time_point firstHeadDeadline,
                                           std::shared_ptr<ConnectionSlot> slot)>;

// Accepts until the acceptor fails or the table stops, and returns that error
// (operation_aborted after a stop). Passing shortages (out of descriptors, an aborted connection)
// wait a little, up to a second, and accepting goes on. A connection the table refuses (its
// peer holds too many busy ones) is closed at once. Uses the options' head time-out and
// local-address hook.
asio::awaitable<error_code> acceptConnections(asio::ip::tcp::acceptor& acceptor,
                                              const ServerOptions& options,
                                              const ConnectionStart& start);

}  // namespace ravo::http
