#pragma once
// Path routing: exact paths, subtrees (a pattern ending in "/" takes every path below it, "/"
// takes whatever no other pattern takes), and 301 redirects to the cleaned form of a path.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/handler.hpp"

namespace ravo::http {

class Router {
 public:
  // Patterns are matched in the order of registration only where two are equally long.
  void handle(std::string pattern, Handler handler);

  asio::awaitable<void> serve(Exchange& ex) const;

 private:
  const Handler* match(std::string_view path) const;
  // Where a request for a path that is not in its canonical form is sent; none for the rest.
  std::optional<std::string> redirectLocation(const Request& request) const;
  bool registered(std::string_view pattern) const;
  std::vector<std::pair<std::string, Handler>> routes_;
};

// The path with repeated slashes and "." and ".." segments resolved (a trailing slash kept).
std::string cleanPath(std::string_view path);

// Percent-encodes a decoded path for a "Location" field: everything but letters, digits,
// "-._~" and "$&+,/:;=@" is escaped, so a backslash becomes %5C and no browser reads the
// path as another host.
std::string escapePath(std::string_view path);

}  // namespace ravo::http
