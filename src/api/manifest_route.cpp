// "/manifest.json": what makes the page installable and a share target on the phone.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "api/handlers.hpp"
#include "api/manifest.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "util/json.hpp"
#include "util/token.hpp"

namespace ravo::api {

std::string manifestBytes(std::string_view key) {
  namespace json = boost::json;
  const std::string k(key);
  auto icon = [](std::string_view src, std::string_view sizes, bool any) {
    json::object o;
    if (any) o["purpose"] = "any";
    o["sizes"] = sizes;
    o["src"] = src;
    o["type"] = "image/png";
    return o;
  };
  // Members are inserted in byte order: the encoding keeps insertion order.
  json::object params;
  params["files"] = json::array{json::object{{"accept", json::array{"*/*"}}, {"name", "f"}}};
  params["text"] = "text";
  params["title"] = "title";
  params["url"] = "url";
  json::object share;
  share["action"] = key.empty() ? "/share" : "/share?k=" + k;
  share["enctype"] = "multipart/form-data";
  share["method"] = "POST";
  share["params"] = std::move(params);
  json::object m;
  m["background_color"] = "#0f1115";
  m["description"] = "Telefon ile bilgisayar arasında kablosuz dosya ve metin aktarımı";
  m["display"] = "standalone";
  m["icons"] =
      json::array{icon("/icon.png", "180x180", false), icon("/icon-192.png", "192x192", true),
                  icon("/icon-512.png", "512x512", true)};
  m["id"] = "/";
  m["name"] = "Ravo";
  m["scope"] = "/";
  m["share_target"] = std::move(share);
  m["short_name"] = "Ravo";
  m["start_url"] = key.empty() ? "/" : "/?k=" + k;
  m["theme_color"] = "#0f1115";
  return encodeJson(m) + "\n";
}

Task<void> handleManifest(Context& ctx, Exchange& ex) {
  const std::string token = ctx.config.get().Token;
  const std::string given = http::queryValue(ex.request().rawQuery, "k").value_or("");
  const bool keyed = !given.empty() && sameSecret(given, token);
  ex.responseHeaders().set("Content-Type", "application/manifest+json");
  // Named first: g++ 12 destroys a temporary of a conditional inside co_await twice.
  const std::string body = manifestBytes(keyed ? token : std::string());
  co_await http::reply(ex, 200, body);
}

}  // namespace ravo::api
