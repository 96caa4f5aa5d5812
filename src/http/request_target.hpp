#pragma once
// The request target of a request line, split and decoded.
#include <optional>
#include <string>
#include <string_view>

namespace ravo::http {

struct RequestTarget {
  std::string path;      // percent-decoded
  std::string rawQuery;  // undecoded, without "?"
};

// Origin form ("/path?query") or absolute form ("http://host/path?query"); nullopt when the
// target is of neither form or holds a malformed escape.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);

}  // namespace ravo::http
