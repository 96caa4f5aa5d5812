// "/api/text" (a text posted by the page) and "/api/clip" (the newest text for the phone).
#include <boost/json/object.hpp>

#include "api/access_guard.hpp"
#include "api/handlers.hpp"
#include "api/json_body.hpp"
#include "api/text_delivery.hpp"
#include "http/reply.hpp"
#include "util/json.hpp"

namespace ravo::api {
namespace {

constexpr std::size_t kTextBodyLimit = 8 * 1024 * 1024;

// A string member matched without regard to case; null counts as absent.
bool stringMember(const boost::json::object& object, std::string_view name, std::string& out,
                  std::string& error) {
  const boost::json::value* v = findMemberIgnoringCase(object, name);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) {
    error = "JSON member \"" + std::string(name) + "\" is not a string";
    return false;
  }
  out = std::string(v->as_string());
  return true;
}

}  // namespace

Task<void> handleText(Context& ctx, Exchange& ex) {
  JsonBody body = co_await readJsonBody(ex, kTextBodyLimit);
  std::string text, to, error;
  if (!body.value) {
    error = body.error;
  } else if (body.value->is_object()) {
    const auto& object = body.value->as_object();
    if (stringMember(object, "text", text, error)) stringMember(object, "to", to, error);
  } else if (!body.value->is_null()) {
    error = "request body is not a JSON object";
  }
  if (!error.empty()) {
    co_await http::replyError(ex, 400, error);
    co_return;
  }
  if (to.empty()) to = isLoopback(ex.request()) ? "phone" : "pc";
  if (!knownDestination(to)) {
    co_await http::replyError(ex, 400, kUnknownDestination);
    co_return;
  }
  co_await receiveText(ctx, text, to, "app");
  co_await http::jsonOut(ex, okJson());
}

Task<void> handleClip(Context& ctx, Exchange& ex) {
  std::string chosen = ctx.store.withLock([&](HistoryStore::Locked& locked) {
    PCClip start;
    if (ctx.config.get().WatchPCClip) start = locked.pcClip();
    auto& items = locked.items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const Item& item = **it;
      if (item.Dir != "out" || item.Kind != "text") continue;
      if (item.Time > start.time) return item.Text;
      break;
    }
    return start.text;
  });
  ex.responseHeaders().set("Content-Type", "text/plain; charset=utf-8");
  co_await http::reply(ex, 200, chosen);
}

}  // namespace ravo::api
