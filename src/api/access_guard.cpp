/*
 * Wraps a route's handler in the checks a request must pass before it runs. The first check that
 * fails sends its reply and ends the request: the key (401), then the sending page (403), the
 * PC-only rule (403) and the method (405). The no-store header is set before them all, so refusals
 * carry it as well.
 */
#include "api/access_guard.hpp"

#include <boost/asio/ip/address.hpp>

#include "http/reply.hpp"
#include "http/url.hpp"
#include "util/text.hpp"
#include "util/token.hpp"

namespace ravo::api {

std::string tokenOf(const http::Request& request) {
  // An empty "k" does not count, so "?k=" falls through to the header.
  if (auto k = http::queryValue(request.rawQuery, "k"); k && !k->empty()) return *k;
  if (auto header = request.headers.value("X-Ravo-Key"); !header.empty())
    return std::string(header);
  if (auto cookie = http::cookieValue(request.headers.values("Cookie"), "k")) return *cookie;
  return {};
}

bool authOK(const http::Request& request, std::string_view token) {
  const std::string given = tokenOf(request);
  // The emptiness test refuses a request without a key even if `token` itself were empty.
  return !given.empty() && sameSecret(given, token);
}

bool isLoopback(const http::Request& request) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(request.remoteIp, ec);
  // An address that does not parse counts as remote.
  return !ec && address.is_loopback();
}

bool fromAnotherPage(const http::Request& request) {
  if (const auto origin = request.headers.find("Origin")) {
    const std::string own = std::string(request.secure ? "https://" : "http://") + request.host;
    return !equalsIgnoringAsciiCase(*origin, own);
  }
  const auto site = request.headers.value("Sec-Fetch-Site");
  return equalsIgnoringAsciiCase(site, "cross-site") || equalsIgnoringAsciiCase(site, "same-site");
}

// The returned handler keeps a reference to `ctx`, which must outlive it, while the rules and the
// inner handler are stored inside.
http::Handler guard(Context& ctx, RouteRules rules, http::Handler handler) {
  return [&ctx, rules,
          handler = std::move(handler)](http::Exchange& ex) -> boost::asio::awaitable<void> {
    ex.responseHeaders().set("Cache-Control", "no-store");
    const http::Request& request = ex.request();
    if (!authOK(request, ctx.config.field(&Config::Token))) {
      co_await http::replyError(ex, 401,
                                "Eşleştirme anahtarı geçersiz. PC'deki QR kodunu yeniden okutun.");
      co_return;
    }
    if (rules.kind != RouteKind::Read && fromAnotherPage(request)) {
      co_await http::replyError(ex, 403, "başka bir siteden gelen istek reddedildi");
      co_return;
    }
    const bool loopback = isLoopback(request);
    if (rules.pcOnly && !loopback) {
      co_await http::replyError(ex, 403, "yalnızca PC");
      co_return;
    }
    if (rules.kind == RouteKind::Action && request.method != "POST") {
      ex.responseHeaders().set("Allow", "POST");
      co_await http::replyError(ex, 405, "POST");
      co_return;
    }
    // Reached only after every check has passed, so refused requests and the PC's own do not count
    // as a sighting of the phone.
    if (!loopback) {
      const std::int64_t now = nowMs();
      ctx.store.withLock([now](HistoryStore::Locked& locked) { locked.phoneSeen() = now; });
    }
    co_await handler(ex);
  };
}

}  // namespace ravo::api
