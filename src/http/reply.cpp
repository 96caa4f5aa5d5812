/*
 * Sends complete responses and collects request bodies under a size limit. The error and JSON
 * forms set their fields, append a newline and pass through one common path that writes head, body
 * and finish in that order, stopping quietly at the first write error.
 */
#include "http/reply.hpp"

#include <array>

#include "util/json.hpp"

namespace ravo::http {

asio::awaitable<void> reply(Exchange& ex, int status, std::string_view body) {
  // The length goes to writeHead as a number, so a field left by the handler must not compete with
  // it.
  ex.responseHeaders().remove("Content-Length");
  // g++ 12 miscompiles co_await inside a condition: await into a variable first.
  error_code ec = co_await ex.writeHead(status, body.size());
  if (ec) co_return;
  if (!body.empty()) {
    ec = co_await ex.writeBody(body);
    if (ec) co_return;
  }
  co_await ex.finish();
}

asio::awaitable<void> replyError(Exchange& ex, int status, std::string_view message) {
  auto& h = ex.responseHeaders();
  h.set("Content-Type", "text/plain; charset=utf-8");
  h.set("X-Content-Type-Options", "nosniff");
  // This copy lives in the coroutine frame, so the view given to reply stays valid while it is
  // suspended.
  std::string body(message);
  body += '\n';
  co_await reply(ex, status, body);
}

asio::awaitable<void> jsonOut(Exchange& ex, const boost::json::value& value) {
  co_await jsonTextOut(ex, encodeJson(value));
}

asio::awaitable<void> jsonTextOut(Exchange& ex, std::string text) {
  ex.responseHeaders().set("Content-Type", "application/json; charset=utf-8");
  text += '\n';
  co_await reply(ex, 200, text);
}

asio::awaitable<LimitedBody> readBodyUpTo(Exchange& ex, std::size_t limit) {
  LimitedBody out;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    // With a limit of 100000 the requests are for up to 65536 bytes, then for what is left, then
    // for one probing byte that is never stored. A limit of 0 starts with the probe.
    const std::size_t room = limit - out.bytes.size();
    // With the limit reached, one more byte tells whether the body goes on.
    const std::size_t want = room == 0 ? 1 : std::min(room, chunk.size());
    BodyRead r = co_await ex.readBody(std::span(chunk.data(), want));
    if (r.error) {
      out.error = r.error;
      co_return out;
    }
    if (r.size == 0) co_return out;
    if (room == 0) {
      out.truncated = true;
      co_return out;
    }
    out.bytes.append(chunk.data(), r.size);
  }
}

}  // namespace ravo::http
