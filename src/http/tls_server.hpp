#pragma once
// The HTTPS listener: TLS 1.2 and later, ALPN "h2" then "http/1.1", one strand per connection.
#include <openssl/types.h>

#include <functional>

#include "http/h2_session.hpp"
#include "http/server.hpp"

namespace ravo::http {

// Gives the listener's TLS context its certificates, for example by installing a per-handshake
// certificate callback. Runs once, before the first connection is accepted.
using CertificateSetup = std::function<error_code(SSL_CTX*)>;

// Accepts TLS connections until the acceptor fails and serves each with HTTP/2 or HTTP/1.1, as
// the client's ALPN offer decides. The handshake and the first request head (HTTP/1.1) must
// arrive within options.headerTimeout of the accept. Failed handshakes are logged, one line each.
// Returns the error with which accepting ended, or the certificate setup's error.
asio::awaitable<error_code> serveHttps(asio::ip::tcp::acceptor acceptor, Handler handler,
                                       ServerOptions options,
                                       CertificateSetup configureCertificates,
                                       Http2Options http2 = {});

}  // namespace ravo::http
