// The whole state in one document, and the long poll on it.
#include <boost/json/array.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <charconv>

#include "api/access_guard.hpp"
#include "api/handlers.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "platform/system_name.hpp"
#include "platform/utf8_path.hpp"
#include "util/json.hpp"

namespace ravo::api {
namespace {

constexpr auto kLongestWait = std::chrono::seconds(20);

// A signed base-10 64-bit integer; 0 when absent or malformed.
std::int64_t versionParam(std::string_view rawQuery) {
  const auto text = http::queryValue(rawQuery, "v");
  if (!text || text->empty()) return 0;
  std::string_view digits = *text;
  if (digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

boost::json::object capsJson(const DesktopCaps& caps, const boost::json::storage_ptr& storage) {
  return boost::json::object({{"autostart", caps.autostart},
                              {"clipWatch", caps.clipWatch},
                              {"firewall", caps.firewall},
                              {"sendTo", caps.sendTo},
                              {"tray", caps.tray}},
                             storage);
}

boost::json::value addressList(const std::vector<net::IfIP>& ips,
                               const boost::json::storage_ptr& storage) {
  if (ips.empty()) return nullptr;
  boost::json::array list(storage);
  for (const auto& ip : ips)
    list.push_back(boost::json::object({{"name", ip.Name}, {"ip", ip.IP}}, storage));
  return list;
}

// The document as it stands. Not a coroutine: its scratch space is on the thread's stack, not in
// a frame allocated for every reply.
std::string stateBody(Context& ctx, const http::Request& request) {
  const auto items = ctx.store.clientItems();
  auto [phoneSeen, clip] = ctx.store.withLock(
      [](HistoryStore::Locked& locked) { return std::pair(locked.phoneSeen(), locked.pcClip()); });
  const Config config = ctx.config.get();
  if (!config.WatchPCClip) clip = PCClip{};

  // Keys in ascending order, as every map-shaped reply: "info", then the items (encoded once per
  // version), then the rest.
  const bool fromPc = isLoopback(request);
  // The small objects around the items live on the stack: built and dropped for every reply,
  // they would otherwise cost a heap call per member.
  unsigned char scratch[4096];
  boost::json::monotonic_resource arena(scratch, sizeof scratch);
  const boost::json::storage_ptr storage(&arena);
  boost::json::object head(storage);
  if (fromPc) {
    head["info"] = boost::json::object(
        {
            {"firewall", config.FirewallFor == utf8FromPath(ctx.exePath)},
            {"host", config.Host + ".local"},
            {"httpsPort", config.Port + 1},
            {"ips", addressList(ctx.localIPs(), storage)},
            {"port", config.Port},
            {"saveDir", config.SaveDir},
            {"token", config.Token},
        },
        storage);
  }
  boost::json::object doc(storage);
  doc["now"] = nowMs();
  doc["pcClip"] = clip.text;
  doc["pcClipTime"] = clip.time;
  doc["phoneSeen"] = phoneSeen;
  if (fromPc) {
    doc["settings"] = boost::json::object(
        {
            {"autoClipToPC", config.AutoClipToPC},
            {"autostart", ctx.autostart.on()},
            {"caps", capsJson(ctx.desktop.caps(), storage)},
            {"notify", config.Notify},
            {"platform", kSystemName},
            {"sendToApp", ctx.desktop.sendToApp()},
            {"watchPCClip", config.WatchPCClip},
        },
        storage);
  }
  doc["v"] = items.version;

  const std::string headText = encodeJson(head), tailText = encodeJson(doc);
  std::string body;
  body.reserve(headText.size() + items.json->size() + tailText.size() + 12);
  body.append(headText, 0, headText.size() - 1);  // without its closing brace
  if (!head.empty()) body += ',';
  body += "\"items\":";
  body += *items.json;
  body += ',';
  body.append(tailText, 1);  // without its opening brace
  return body;
}

}  // namespace

Task<void> handleState(Context& ctx, Exchange& ex) {
  const std::int64_t v = versionParam(ex.request().rawQuery);
  if (auto watched = ctx.store.watch();
      v == watched.version && http::queryValue(ex.request().rawQuery, "wait") == "1") {
    const auto woke = co_await watched.signal->wait(kLongestWait);
    // The client went away: nobody reads the answer.
    if (woke == ChangeSignal::WaitResult::cancelled || ex.cancelled()) co_return;
  }
  co_await http::jsonTextOut(ex, stateBody(ctx, ex.request()));
}

}  // namespace ravo::api
