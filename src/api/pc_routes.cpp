// The PC view's own routes: settings, the incoming folder, the firewall request, a new key, a
// one-time code for opening the PC view, and the Exit path for "ravo --quit".
#include <boost/json/object.hpp>

#include "api/handlers.hpp"
#include "api/json_body.hpp"
#include "api/off_thread.hpp"
#include "http/reply.hpp"
#include "platform/process.hpp"
#include "platform/utf8_path.hpp"
#include "util/token.hpp"

namespace ravo::api {
namespace {

constexpr std::size_t kSettingsLimit = 64 * 1024;

// Present members of the settings body: true or false, anything else counts as false.
std::optional<bool> switchMember(const boost::json::object& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  return it->value().is_bool() && it->value().as_bool();
}

boost::json::value tokenJson(const std::string& key) {
  boost::json::object o;
  o["token"] = key;
  return o;
}

}  // namespace

Task<void> handleSettings(Context& ctx, Exchange& ex) {
  if (ex.request().method == "POST") {
    JsonBody body = co_await readJsonBody(ex, kSettingsLimit);
    boost::json::object members;
    if (body.value && body.value->is_object()) members = body.value->as_object();
    const auto autoClip = switchMember(members, "autoClipToPC");
    const auto watch = switchMember(members, "watchPCClip");
    const auto notify = switchMember(members, "notify");
    const auto autostart = switchMember(members, "autostart");
    ctx.config.update([&](Config& c) {
      if (autoClip) c.AutoClipToPC = *autoClip;
      if (watch) c.WatchPCClip = *watch;
      if (notify) c.Notify = *notify;
    });
    if (autostart) {
      Desktop& desktop = ctx.desktop;
      AutostartState& state = ctx.autostart;
      const bool on = *autostart;
      auto call = [&desktop, &state, on] {
        desktop.setAutostart(on);
        state.reread(desktop);
      };
      co_await offThread(std::move(call));
    }
    ctx.config.save();
    // Waiting clients get the new settings block of the state document at once.
    ctx.store.withLock([](HistoryStore::Locked& locked) { locked.changed(); });
  }
  co_await http::jsonOut(ex, okJson());
}

Task<void> handleOpenFolder(Context& ctx, Exchange& ex) {
  const std::string folder = utf8FromPath(pathFromUtf8(ctx.config.get().SaveDir) / "Gelenler");
  Desktop& desktop = ctx.desktop;
  auto call = [&desktop, folder] { desktop.shellExec("open", folder, "", kShowNormal); };
  co_await offThread(std::move(call));
  co_await http::jsonOut(ex, okJson());
}

Task<void> handleFirewall(Context& ctx, Exchange& ex) {
  Desktop& desktop = ctx.desktop;
  auto call = [&desktop] { return desktop.requestFirewall(); };
  const bool ok = co_await offThread(std::move(call));
  co_await http::jsonOut(ex, okJson(ok));
}

Task<void> handleNewToken(Context& ctx, Exchange& ex) {
  if (ex.request().method != "POST") co_return;  // the engine completes an empty 200
  const std::string key = randToken(12);
  std::string previous;
  ctx.config.update([&](Config& c) {
    previous = c.Token;
    c.Token = key;
  });
  if (!ctx.config.save()) {
    // A key that is not on disk would be lost at the next start: keep the old one.
    ctx.config.update([&](Config& c) {
      if (c.Token == key) c.Token = previous;
    });
    co_await http::replyError(ex, 500, "yeni anahtar kaydedilemedi");
    co_return;
  }
  co_await http::jsonOut(ex, tokenJson(key));
}

Task<void> handleOnceCode(Context& ctx, Exchange& ex) {
  boost::json::object reply;
  reply["code"] = ctx.onceCodes.issue();
  co_await http::jsonOut(ex, reply);
}

Task<void> handleQuit(Context& ctx, Exchange& ex) {
  // The caller waits for this process to end: the listeners close first, the history is
  // written after them.
  boost::json::object reply;
  reply["ok"] = true;
  reply["pid"] = currentProcessId();
  co_await http::jsonOut(ex, reply);
  // After the reply: the caller waits for the process to end, not for an answer.
  if (ctx.quit) ctx.quit();
}

}  // namespace ravo::api
