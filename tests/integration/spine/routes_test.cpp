// The routes of the engine and the access check as a real client sees them.
#include <gtest/gtest.h>

#include <future>

#include "support/ravo_process.hpp"

namespace ravo::test {
namespace {

// One program serves all tests of the suite, so items and phone visits left by one test are
// visible to the next. Tests here should look for what they added and not expect an empty history.
class Routes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ravo = new RavoProcess();
    // The object is assigned before the assertion, so TearDownTestSuite still deletes it when the
    // start fails.
    ASSERT_TRUE(ravo->start()) << ravo->errors();
  }
  static void TearDownTestSuite() { delete ravo; }
  static RavoProcess* ravo;
};
RavoProcess* Routes::ravo = nullptr;

// The phone is imitated by letting curl send from kPhoneAddress; requests without --interface
// count as the PC's.
TEST_F(Routes, ThePhoneAndThePcSeeTheirAccessRules) {
  const std::string phone = "--interface";
  EXPECT_EQ(ravo->curl({ravo->url("/api/state")}).status, 401);
  EXPECT_EQ(ravo->curl({phone, kPhoneAddress, ravo->keyed("/api/state")}).status, 200);
  const auto pcOnly = ravo->curl({phone, kPhoneAddress, ravo->keyed("/api/settings")});
  EXPECT_EQ(pcOnly.status, 403);
  EXPECT_EQ(pcOnly.body, "yalnızca PC\n");
  // The same PC-only route as above, but with a wrong key: 401 instead of 403, so the key decides
  // before the address does.
  EXPECT_EQ(ravo->curl({phone, kPhoneAddress, ravo->url("/api/settings?k=wrongwrong12")}).status,
            401);
  EXPECT_EQ(
      ravo->curl({"-H", std::string("X-Ravo-Key: ") + RavoProcess::kToken, ravo->url("/api/state")})
          .status,
      200);

  const auto state = ravo->curl({ravo->keyed("/api/state")});
  EXPECT_NE(state.body.find("\"info\":{"), std::string::npos);
  // Relies on the keyed phone requests above; "info" is given to the PC only, as the next check
  // shows.
  EXPECT_NE(state.body.find("\"phoneSeen\":1"), std::string::npos)
      << "the phone was seen: " << state.body;
  EXPECT_EQ(ravo->curl({phone, kPhoneAddress, ravo->keyed("/api/state")}).body.find("\"info\""),
            std::string::npos);
}

TEST_F(Routes, ThePageSetsTheCookieThatThenCarriesTheKey) {
  const auto page = ravo->curl({"-c", (ravo->root() / "jar").string(), ravo->keyed("/")});
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.hasHeader(
      "Set-Cookie: k=abcdefghjkmn; Path=/; Max-Age=315360000; SameSite=Lax; HttpOnly"))
      << page.headers;
  EXPECT_TRUE(page.hasHeader("Cache-Control: no-cache"));
  // An empty "k" counts as no key, so the cookie from the jar is used.
  EXPECT_EQ(ravo->curl({"-b", (ravo->root() / "jar").string(), ravo->url("/api/state?k=")}).status,
            200);
  // A key in the URL outranks the cookie: the wrong one is refused although the jar holds the
  // right one.
  EXPECT_EQ(
      ravo->curl({"-b", (ravo->root() / "jar").string(), ravo->url("/api/state?k=wrongwrong12")})
          .status,
      401);
}

TEST_F(Routes, StaticFilesRedirectsAndUnknownPaths) {
  const auto qr = ravo->curl({ravo->url("/qr.js")});
  EXPECT_EQ(qr.status, 200);
  EXPECT_TRUE(qr.hasHeader("Content-Type: text/javascript; charset=utf-8"));
  EXPECT_TRUE(qr.hasHeader("Cache-Control: max-age=86400"));
  EXPECT_NE(qr.body.find("qrcode"), std::string::npos);

  const auto f = ravo->curl({ravo->url("/f")});
  EXPECT_EQ(f.status, 301);
  EXPECT_TRUE(f.hasHeader("Location: /f/"));
  // --path-as-is keeps curl from removing the "/." itself. The redirect drops it and keeps the
  // query, and the backslash must stay encoded, since browsers read "/\" like "//" and would go to
  // another host.
  const auto sneaky = ravo->curl({"--path-as-is", ravo->url("/%5Cexample.com/.?x=1")});
  EXPECT_EQ(sneaky.status, 301);
  EXPECT_TRUE(sneaky.hasHeader("Location: /%5Cexample.com?x=1")) << sneaky.headers;

  const auto missing = ravo->curl({ravo->url("/api/nothing")});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found\n");
}

TEST_F(Routes, ALongPollIsAnsweredForEveryWaiterByOneChange) {
  const auto now = ravo->curl({ravo->keyed("/api/state")});
  const auto at = now.body.rfind("\"v\":");
  ASSERT_NE(at, std::string::npos);
  // Cuts out the digits between "\"v\":", four characters long, and the next brace: "\"v\":17}"
  // gives "17". The last match is used, as earlier text could contain the same characters.
  const std::string v = now.body.substr(at + 4, now.body.find('}', at) - at - 4);
  auto wait = [&] { return ravo->curl({ravo->keyed("/api/state?wait=1&v=" + v)}); };
  // The async policy forces a thread for each waiter; a deferred one would not send its request
  // until get().
  auto first = std::async(std::launch::async, wait);
  auto second = std::async(std::launch::async, wait);
  // Lets both polls reach the server before the change. One that came later would be answered at
  // once and prove nothing about waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = ravo->curl({"-H", "Content-Type: application/json", "--data",
                                R"({"text":"merhaba","to":"phone"})", ravo->keyed("/api/text")});
  EXPECT_EQ(sent.status, 200) << sent.body;
  for (auto* waiter : {&first, &second}) {
    const auto reply = waiter->get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("\"text\":\"merhaba\""), std::string::npos) << reply.body;
  }
}

TEST_F(Routes, AnErrorBeforeTheBodyClosesTheConnection) {
  const std::string big = (ravo->root() / "big").string();
  // 8 MiB, large enough that the refusal comes while the body is still being sent.
  writeText(big, std::string(8 << 20, 'x'));
  // The empty "Expect:" stops curl from asking before it sends the body, and the URL has no key,
  // so the refusal meets a body already on its way.
  const auto refused =
      ravo->curl({"-H", "Expect:", "--data-binary", "@" + big, ravo->url("/api/upload")});
  EXPECT_EQ(refused.status, 401);
  // The unread rest of the body would otherwise be taken for the next request on this connection.
  EXPECT_TRUE(refused.hasHeader("Connection: close")) << refused.headers;
}

}  // namespace
}  // namespace ravo::test
