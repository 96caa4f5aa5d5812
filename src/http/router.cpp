/*
 * Sends each request either to a redirect, to the handler whose pattern fits best, or to a 404
 * reply. The canonical path is worked out first, and a handler is looked up only when the request
 * already uses it. Patterns are compared with the decoded path, while the redirect's location is
 * escaped again.
 */
#include "http/router.hpp"

#include "http/reply.hpp"

namespace ravo::http {

// Routes must be complete before serving starts: match returns a pointer into this vector and
// serve awaits through it, while growth would move the handlers.
void Router::handle(std::string pattern, Handler handler) {
  routes_.emplace_back(std::move(pattern), std::move(handler));
}

const Handler* Router::match(std::string_view path) const {
  const Handler* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& [pattern, handler] : routes_) {
    // An exact pattern wins at once; otherwise the longest subtree does, so "/a/b/" beats "/a/"
    // for "/a/b/c".
    if (pattern == path) return &handler;
    if (pattern.ends_with('/') && path.starts_with(pattern) && pattern.size() > bestLength) {
      best = &handler;
      bestLength = pattern.size();
    }
  }
  return best;
}

std::string cleanPath(std::string_view path) {
  // Built in place: ".." drops what follows the last slash of the result so far.
  std::string out;
  out.reserve(path.size() + 1);
  std::size_t i = 0;
  // The bound includes size() so that an empty path or one ending in a slash still yields its
  // last, empty segment, which adds nothing.
  while (i <= path.size()) {
    const auto slash = path.find('/', i);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view segment = path.substr(i, end - i);
    if (segment == "..") {
      // On an empty result rfind gives npos and min turns that into 0, so ".." cannot climb above
      // the root: "/../a" becomes "/a".
      out.resize(std::min(out.size(), out.rfind('/')));
    } else if (!segment.empty() && segment != ".") {
      out += '/';
      out += segment;
    }
    i = end + 1;
  }
  if (out.empty()) return "/";
  if (path.ends_with('/')) out += '/';
  return out;
}

std::string escapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up shift to a valid index of kHex: 0xC3 becomes %C3.
  for (unsigned char c : path) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~$&+,/:;=@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

asio::awaitable<void> redirect(Exchange& ex, const std::string& location) {
  ex.responseHeaders().set("Location", location);
  const bool get = ex.request().method == "GET";
  if (get || ex.request().method == "HEAD") {
    ex.responseHeaders().set("Content-Type", "text/html; charset=utf-8");
  }
  std::string body;
  // The location may carry the raw query, which escapePath never touched, so it is escaped for
  // HTML here. HEAD gets the content type but no body.
  if (get) body = "<a href=\"" + htmlEscape(location) + "\">Moved Permanently</a>.\n\n";
  co_await reply(ex, 301, body);
}

}  // namespace

asio::awaitable<void> Router::serve(Exchange& ex) const {
  // Worked out outside the coroutine: its frame lives as long as the handler, a long poll's too.
  if (auto location = redirectLocation(ex.request())) {
    co_await redirect(ex, *location);
    co_return;
  }
  const Handler* handler = match(ex.request().path);
  if (!handler) {
    co_await replyError(ex, 404, "404 page not found");
    co_return;
  }
  co_await (*handler)(ex);
}

std::optional<std::string> Router::redirectLocation(const Request& request) const {
  if (request.method == "CONNECT") return std::nullopt;
  std::string target = cleanPath(request.path);
  // A subtree registered as "/x/" also answers for "/x", by redirect.
  if (!target.ends_with('/') && !registered(target) && registered(target + "/")) target += '/';
  // Cleaning a clean path changes nothing, so following the redirect does not lead to another one.
  if (target == request.path) return std::nullopt;
  std::string location = escapePath(target);
  if (!request.rawQuery.empty()) location += "?" + request.rawQuery;
  return location;
}

bool Router::registered(std::string_view pattern) const {
  for (const auto& route : routes_) {
    if (route.first == pattern) return true;
  }
  return false;
}

}  // namespace ravo::http
