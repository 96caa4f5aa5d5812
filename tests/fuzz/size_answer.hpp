#pragma once
// The request handler of the engine fuzz targets: reads the whole body, then answers with its
// size, chunked (or, over HTTP/2, without a length) for "/chunked", so that both reply forms run.
#include <array>
#include <string>

#include "http/reply.hpp"

namespace ravo::fuzz {

inline boost::asio::awaitable<void> sizeAnswer(http::Exchange& ex) {
  std::array<char, 4096> buffer;
  std::size_t total = 0;
  for (;;) {
    const http::BodyRead read = co_await ex.readBody(buffer);
    if (read.error || read.size == 0) break;
    total += read.size;
  }
  const std::string body = std::to_string(total);
  if (ex.request().path == "/chunked") {
    const http::error_code ec = co_await ex.writeHead(200, std::nullopt);
    if (!ec) co_await ex.writeBody(body);
    co_await ex.finish();
  } else {
    co_await http::reply(ex, 200, body);
  }
}

}  // namespace ravo::fuzz
