#pragma once
// HTTP/2 connections (nghttp2 inside, the library does no I/O): the connection reads bytes into
// the session and a writer sends whatever the session has to say, whenever it has something.
#include <chrono>
#include <cstdint>

#include "http/sessions.hpp"

namespace ravo::http {

struct Http2Options {
  // SETTINGS_MAX_CONCURRENT_STREAMS: requests one connection may have open at once.
  std::uint32_t maxConcurrentStreams = 100;
  // A connection whose pending write has not gone out for this long (the peer stopped reading)
  // is dropped, and a stream whose response has not moved for this long (the peer's flow-control
  // window stayed shut) is reset. Idle connections, long polls and uploads are never cut.
  std::chrono::steady_clock::duration stallLimit = std::chrono::seconds(60);
  // A connection with no open stream for this long gets GOAWAY and ends.
  std::chrono::steady_clock::duration idleLimit = std::chrono::seconds(60);
};

// Serves HTTP/2 on an established TLS connection (ALPN "h2") until the peer goes away, the
// session ends, or the connection table stops it (a drain sends GOAWAY and lets the open streams
// finish). Every handler it started has ended when it returns.
asio::awaitable<void> serveHttp2(TlsStream& stream, const Handler& handler,
                                 const Http2Options& options, ConnectionSlot& slot);

}  // namespace ravo::http
