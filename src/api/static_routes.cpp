// The page, the service worker, the icons and the QR library, and the identification route.
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>

#include "api/asset_encoding.hpp"
#include "api/handlers.hpp"
#include "api/web_assets.hpp"
#include "http/reply.hpp"
#include "http/type_table.hpp"
#include "http/url.hpp"
#include "util/digest.hpp"
#include "util/token.hpp"

namespace ravo::api {
namespace {

// Ten years, as long as a pairing lasts.
constexpr std::string_view kCookieMaxAge = "315360000";

// Lengths of a ping challenge that earn a proof.
constexpr std::size_t kChallengeMin = 16;
constexpr std::size_t kChallengeMax = 64;

// The query with its "o=<code>" parameter replaced by "k=<key>".
std::string withKeyForCode(std::string_view rawQuery, std::string_view key) {
  std::string out;
  while (!rawQuery.empty()) {
    const auto amp = rawQuery.find('&');
    const std::string_view part = rawQuery.substr(0, amp);
    if (!out.empty()) out += '&';
    if (part.starts_with("o="))
      out += "k=" + std::string(key);
    else
      out += part;
    rawQuery = amp == std::string_view::npos ? std::string_view{} : rawQuery.substr(amp + 1);
  }
  return out;
}

// The built-in file `name`. Where compressed copies exist, the coding the client prefers,
// with "Vary: Accept-Encoding". Every representation has its own entity tag, and a client that
// holds it gets 304. Ranges are never served: these files are small.
Task<void> sendAsset(Exchange& ex, std::string_view name) {
  const auto plain = webAsset(name);
  if (!plain) {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  const auto copy = [&](std::string_view suffix) {
    return webAsset(std::string(name) + "." + std::string(suffix));
  };
  const AssetCodings offered{.br = copy("br").has_value(), .gzip = copy("gz").has_value()};
  auto& h = ex.responseHeaders();
  std::string_view bytes = plain->bytes;
  std::string etag = "\"" + std::string(plain->digest);
  if (offered.br || offered.gzip) {
    h.set("Vary", "Accept-Encoding");
    const auto coding = chooseCoding(ex.request().headers.value("Accept-Encoding"), offered);
    if (coding != AssetCoding::identity) {
      const auto names = codingNames(coding);
      bytes = copy(names.suffix)->bytes;
      etag += "-" + std::string(names.suffix);
      h.set("Content-Encoding", names.header);
    }
  }
  etag += '"';
  h.set("ETag", etag);
  const auto& method = ex.request().method;
  if ((method == "GET" || method == "HEAD") &&
      noneMatchHits(ex.request().headers.value("If-None-Match"), etag)) {
    h.remove("Content-Type");
    h.remove("Content-Encoding");
    const auto ec = co_await ex.writeHead(304, std::nullopt);
    if (!ec) co_await ex.finish();
    co_return;
  }
  co_await http::reply(ex, 200, bytes);
}

}  // namespace

Task<void> handleIndex(Context& ctx, Exchange& ex) {
  const http::Request& request = ex.request();
  if (request.path != "/" && request.path != "/index.html") {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  const std::string token = ctx.config.get().Token;
  if (auto code = http::queryValue(request.rawQuery, "o"); code && ctx.onceCodes.redeem(*code)) {
    // The PC view was opened with a one-time code: the page itself works with the key.
    ex.responseHeaders().set("Location",
                             request.path + "?" + withKeyForCode(request.rawQuery, token));
    ex.responseHeaders().set("Cache-Control", "no-store");
    co_await http::reply(ex, 302, "");
    co_return;
  }
  if (auto k = http::queryValue(request.rawQuery, "k"); k && sameSecret(*k, token)) {
    // HttpOnly: other pages on this host (cookies ignore the port) must not read the key.
    std::string cookie = "k=" + token + "; Path=/; Max-Age=" + std::string(kCookieMaxAge) +
                         "; SameSite=Lax; HttpOnly";
    if (request.secure) cookie += "; Secure";
    ex.responseHeaders().add("Set-Cookie", cookie);
  }
  ex.responseHeaders().set("Content-Type", "text/html; charset=utf-8");
  ex.responseHeaders().set("Cache-Control", "no-cache");
  co_await sendAsset(ex, "index.html");
}

Task<void> handleServiceWorker(Context&, Exchange& ex) {
  ex.responseHeaders().set("Content-Type", "text/javascript; charset=utf-8");
  ex.responseHeaders().set("Cache-Control", "no-cache");
  co_await sendAsset(ex, "sw.js");
}

Task<void> handleStatic(Context&, Exchange& ex, std::string_view file) {
  if (!webAsset(file)) {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  ex.responseHeaders().set("Content-Type", http::typeByExtension(http::extensionOf(file)));
  ex.responseHeaders().set("Cache-Control", "max-age=86400");
  co_await sendAsset(ex, file);
}

Task<void> handlePing(Context& ctx, Exchange& ex) {
  ex.responseHeaders().set("Access-Control-Allow-Origin", "*");
  ex.responseHeaders().set("Cache-Control", "no-store");
  // The reply's members live on the stack: built and dropped for every ping, they would
  // otherwise cost a heap call each.
  unsigned char scratch[512];
  boost::json::monotonic_resource arena(scratch, sizeof scratch);
  const boost::json::storage_ptr storage(&arena);
  boost::json::object reply(storage);
  reply["app"] = "ravo";
  reply["host"] = ctx.config.field(&Config::Host) + ".local";
  reply["pc"] = ctx.computerName;
  // A challenge earns proof that this instance holds the secret in its data folder, so that a
  // second start hands the key only to this program and not to whatever squats on the port.
  if (auto challenge = http::queryValue(ex.request().rawQuery, "c");
      challenge && challenge->size() >= kChallengeMin && challenge->size() <= kChallengeMax &&
      !ctx.instanceSecret.empty())
    reply["proof"] = hmacSha256Hex(ctx.instanceSecret, *challenge);
  // Moved, not copied: a copy would leave the arena for the heap.
  co_await http::jsonOut(ex, boost::json::value(std::move(reply)));
}

}  // namespace ravo::api
