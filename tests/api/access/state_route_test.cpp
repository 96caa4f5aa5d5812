/*
 * Sends requests for the state document through the full router and compares what a loopback
 * caller and a phone address get back. Every case starts from a fresh fixture whose store is at
 * version 1, and changes to the store, the desktop or the settings show up in the next answer. A
 * request that names the current version and asks to wait is held until the version moves. The
 * waiting cases therefore drive their own io_context, so that a change or a cancellation can
 * arrive while the request is pending.
 */
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "api_fixture.hpp"
#include "util/json.hpp"

namespace ravo::api {
namespace {

using test::kKey;
using test::kPhone;

// Returns a copy of the object, since the parsed value it comes from ends with this statement.
boost::json::object stateOf(const test::FakeExchange& ex) {
  return parseJson(ex.body)->as_object();
}

// Boost.JSON iterates members in the order they were inserted, so comparing this list checks the
// order of the keys as well as their presence.
std::vector<std::string> keysOf(const boost::json::object& o) {
  std::vector<std::string> keys;
  for (const auto& member : o) keys.emplace_back(member.key());
  return keys;
}

// An empty query leaves a trailing "&", as in "/api/state?k=abcdefghjkmn&", which the route has to
// accept.
std::string stateTarget(std::string_view query) {
  return "/api/state?k=" + std::string(kKey) + "&" + std::string(query);
}

TEST(StateRoute, TheDocumentForThePcAndForThePhone) {
  test::ApiFixture f;
  f.store().setPCClip("clip text");
  auto pc = f.request("GET", stateTarget(""));
  EXPECT_EQ(pc.status(), 200);
  const auto doc = stateOf(pc);
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"info", "items", "now", "pcClip", "pcClipTime",
                                                   "phoneSeen", "settings", "v"}));
  EXPECT_EQ(keysOf(doc.at("info").as_object()),
            (std::vector<std::string>{"firewall", "host", "httpsPort", "ips", "port", "saveDir",
                                      "token"}));
  EXPECT_EQ(keysOf(doc.at("settings").as_object()),
            (std::vector<std::string>{"autoClipToPC", "autostart", "caps", "notify", "platform",
                                      "sendToApp", "watchPCClip"}));
  // The fixture's desktop has no features: the PC view hides their switches.
  EXPECT_EQ(
      encodeJson(doc.at("settings").at("caps")),
      R"({"autostart":false,"clipWatch":false,"firewall":false,"sendTo":false,"tray":false})");
  EXPECT_EQ(doc.at("settings").at("sendToApp").as_string(), "");
  // The fixture's config.json sets port 18775; the HTTPS port reported here is the one after it.
  EXPECT_EQ(doc.at("info").at("httpsPort").as_int64(), 18776);
  EXPECT_EQ(encodeJson(doc.at("info").at("ips")), R"([{"name":"wlan0","ip":"192.168.1.20"}])");
  EXPECT_EQ(doc.at("pcClip").as_string(), "clip text");
  // A fresh store is at version 1 and setPCClip moved it to 2.
  EXPECT_EQ(doc.at("v").as_int64(), 2);

  auto phone = f.request("GET", stateTarget(""), std::string(kPhone));
  const auto phoneDoc = stateOf(phone);
  // The phone gets neither "settings" nor "info", and "info" is where the PC's view carries the
  // token.
  EXPECT_EQ(keysOf(phoneDoc),
            (std::vector<std::string>{"items", "now", "pcClip", "pcClipTime", "phoneSeen", "v"}));
  // The phone's own request already counts as seen.
  EXPECT_GE(phoneDoc.at("phoneSeen").as_int64(), phoneDoc.at("now").as_int64() - 1000);

  // The capabilities are read anew for each request, so the change shows without rebuilding the
  // router. firewall and sendTo are not named here and stay false.
  f.desktop().capabilities = {.tray = true, .clipWatch = false, .autostart = true};
  f.desktop().sendToAppName = "Explorer";
  const auto settings = stateOf(f.request("GET", stateTarget(""))).at("settings");
  EXPECT_EQ(encodeJson(settings.at("caps")),
            R"({"autostart":true,"clipWatch":false,"firewall":false,"sendTo":false,"tray":true})");
  EXPECT_EQ(settings.at("sendToApp").as_string(), "Explorer");

  // With watching off the document has an empty clip and time 0, although "clip text" was set
  // earlier.
  f.config().update([](Config& c) { c.WatchPCClip = false; });
  const auto off = stateOf(f.request("GET", stateTarget("")));
  EXPECT_EQ(off.at("pcClip").as_string(), "");
  EXPECT_EQ(off.at("pcClipTime").as_int64(), 0);
}

// Each query breaks one condition for waiting: no version, no wait, a wait other than "1", or a
// version that differs. v=7 is ahead of the store and still answers at once, so equality decides,
// not order.
TEST(StateRoute, AnswersAtOnceUnlessTheVersionMatchesAndWaitIsExactlyOne) {
  test::ApiFixture f;  // version 1
  for (auto query :
       {"", "v=1", "v=1&wait=true", "v=1&wait=11", "v=7&wait=1", "v=abc&wait=1", "v=0&wait=1"}) {
    auto ex = f.request("GET", stateTarget(query));
    EXPECT_EQ(ex.status(), 200) << query;
    EXPECT_EQ(stateOf(ex).at("v").as_int64(), 1) << query;
  }
}

// Two clients wait on the same version; one change answers both with the new version.
TEST(StateRoute, OneChangeWakesEveryWaiter) {
  test::ApiFixture f;
  boost::asio::io_context io;
  // Each serve coroutine keeps a reference to its exchange; the pointers keep those addresses
  // fixed while the vector grows.
  std::vector<std::unique_ptr<test::FakeExchange>> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.push_back(
        std::make_unique<test::FakeExchange>(test::makeRequest("GET", stateTarget("v=1&wait=1"))));
    boost::asio::co_spawn(io, f.mux().serve(*waiters.back()), boost::asio::detached);
  }
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        // The delay lets both requests reach their wait at version 1. Were the item added first,
        // they would find version 2 and answer at once, and the case would pass without any
        // waiting.
        boost::asio::steady_timer later(io, std::chrono::milliseconds(50));
        co_await later.async_wait(boost::asio::use_awaitable);
        auto text = std::make_shared<Item>();
        text->Kind = "text";
        text->Dir = "in";
        text->Text = "hello";
        f.store().addItem(text);
      },
      boost::asio::detached);
  // Returns when no work is left, so both answers are complete before they are read.
  io.run();
  for (auto& w : waiters) {
    const auto doc = stateOf(*w);
    EXPECT_EQ(doc.at("v").as_int64(), 2);
    EXPECT_EQ(doc.at("items").as_array().size(), 1u);
  }
}

TEST(StateRoute, AWaiterWhoseClientLeftWritesNothing) {
  test::ApiFixture f;
  boost::asio::io_context io;
  test::FakeExchange ex(test::makeRequest("GET", stateTarget("v=1&wait=1")));
  // The slot bound below belongs to this signal, so the signal has to outlive the coroutine.
  boost::asio::cancellation_signal clientGone;
  boost::asio::co_spawn(
      io, f.mux().serve(ex),
      boost::asio::bind_cancellation_slot(clientGone.slot(), boost::asio::detached));
  boost::asio::steady_timer later(io, std::chrono::milliseconds(20));
  later.async_wait([&](boost::system::error_code) {
    // The flag is set before the signal, so a handler that resumes on the cancellation already
    // finds its client gone.
    ex.cancelledFlag = true;
    // Coroutines started by co_spawn react only to terminal cancellation unless they ask for more.
    clientGone.emit(boost::asio::cancellation_type::terminal);
  });
  io.run();
  EXPECT_FALSE(ex.headWritten());
  EXPECT_EQ(ex.body, "");
}

}  // namespace
}  // namespace ravo::api
