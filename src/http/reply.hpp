#pragma once
// Whole replies built on Exchange: a body in one piece, the plain-text error reply, and
// bounded reading of a request body.
#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "http/exchange.hpp"

namespace ravo::http {

// Status, fields already set, "Content-Length" and the bytes.
asio::awaitable<void> reply(Exchange& ex, int status, std::string_view body);

// The error form of every route: the status, "Content-Type: text/plain; charset=utf-8",
// "X-Content-Type-Options: nosniff" and the message plus a newline. Fields set earlier stay,
// except "Content-Length".
asio::awaitable<void> replyError(Exchange& ex, int status, std::string_view message);

// "Content-Type: application/json; charset=utf-8" and the compact encoding plus a newline.
asio::awaitable<void> jsonOut(Exchange& ex, const boost::json::value& value);
// The same for a document already encoded (without the newline).
asio::awaitable<void> jsonTextOut(Exchange& ex, std::string text);

struct LimitedBody {
  std::string bytes;
  bool truncated =
      false;         // the body was longer than the limit; `bytes` holds the first limit bytes
  error_code error;  // a read failed (the client went away, the body was cut)
};

// Reads the request body up to `limit` bytes, one more read telling whether it went on.
asio::awaitable<LimitedBody> readBodyUpTo(Exchange& ex, std::size_t limit);

}  // namespace ravo::http
