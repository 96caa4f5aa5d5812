#pragma once
// The certificate authority and the HTTPS listener on the port after the HTTP one.
#include <boost/asio/io_context.hpp>

#include "api/context.hpp"
#include "http/server.hpp"

namespace ravo {

// Loads or creates the authority ("ca: ..." logged on failure, then nothing more), publishes it
// to the download routes, and serves HTTPS with per-connection leaf certificates ("https: ..."
// logged when the port cannot be opened or serving ends). HTTP goes on either way. `options`
// carry the connection table it shares with the HTTP listener.
void startSecureListener(boost::asio::io_context& io, api::Context& ctx,
                         const http::ServerOptions& options);

}  // namespace ravo
