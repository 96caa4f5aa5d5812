#include "api/access_guard.hpp"

#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace ravo::api {
namespace {

using test::kKey;
using test::kPhone;

http::Request requestWith(std::string target,
                          std::vector<std::pair<std::string, std::string>> headers) {
  auto r = test::makeRequest("GET", std::move(target));
  for (auto& [name, value] : headers) r.headers.add(name, value);
  return r;
}

TEST(TokenOf, QueryThenHeaderThenCookie) {
  const struct {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string token;
  } cases[] = {
      {"/x?k=q", {{"X-Ravo-Key", "h"}, {"Cookie", "k=c"}}, "q"},
      {"/x?k=", {{"X-Ravo-Key", "h"}, {"Cookie", "k=c"}}, "h"},
      {"/x", {{"Cookie", "a=1; k=c"}}, "c"},
      {"/x?k=", {{"Cookie", "k="}}, ""},
      {"/x", {}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tokenOf(requestWith(c.target, c.headers)), c.token) << c.target;
}

TEST(AuthOK, NeedsTheWholeKey) {
  EXPECT_TRUE(authOK(requestWith("/?k=abcdefghjkmn", {}), kKey));
  EXPECT_FALSE(authOK(requestWith("/?k=abcdefghjkm", {}), kKey));
  EXPECT_FALSE(authOK(requestWith("/?k=abcdefghjkmnp", {}), kKey));
  EXPECT_FALSE(authOK(requestWith("/", {}), ""));
}

TEST(IsLoopback, OnlyLoopbackAddresses) {
  for (auto [ip, loopback] : {std::pair{"127.0.0.1", true},
                              {"127.9.8.7", true},
                              {"::1", true},
                              {"10.213.7.2", false},
                              {"", false},
                              {"nonsense", false}}) {
    auto r = test::makeRequest("GET", "/", ip);
    EXPECT_EQ(isLoopback(r), loopback) << ip;
  }
}

TEST(FromAnotherPage, OriginThenFetchSite) {
  const struct {
    std::string origin, fetchSite;
    bool secure;
    bool foreign;
  } cases[] = {
      {"http://127.0.0.1:8775", "", false, false},
      {"HTTP://127.0.0.1:8775", "same-origin", false, false},
      {"http://127.0.0.1:9999", "", false, true},  // another port is another origin
      {"https://127.0.0.1:8775", "", false, true},
      {"http://127.0.0.1:8775", "", true, true},
      {"null", "", false, true},  // a sandboxed frame
      {"", "cross-site", false, true},
      {"", "same-site", false, true},
      {"", "Same-Site", false, true},
      {"", "same-origin", false, false},
      {"", "none", false, false},  // an address typed by the user
      {"", "", false, false},      // the Shortcuts app, curl, older browsers
  };
  for (const auto& c : cases) {
    auto r = test::makeRequest("POST", "/api/text");
    r.host = "127.0.0.1:8775";
    r.secure = c.secure;
    if (!c.origin.empty()) r.headers.add("Origin", c.origin);
    if (!c.fetchSite.empty()) r.headers.add("Sec-Fetch-Site", c.fetchSite);
    EXPECT_EQ(fromAnotherPage(r), c.foreign) << c.origin << " " << c.fetchSite << " " << c.secure;
  }
}

// Every protected route: the key first, then the PC-only rule.
TEST(Guard, AccessRulesOfEveryProtectedRoute) {
  const std::pair<std::string, bool> routes[] = {
      {"/api/state", false},   {"/share", false},        {"/api/upload", false},
      {"/api/text", false},    {"/api/s", false},        {"/api/clip", false},
      {"/api/seen", false},    {"/api/delete", false},   {"/api/clear", false},
      {"/f/abc", false},       {"/api/settings", true},  {"/api/open", true},
      {"/api/copy", true},     {"/api/sendpaths", true}, {"/api/openfolder", true},
      {"/api/firewall", true}, {"/api/newtoken", true},  {"/api/once", true},
      {"/api/quit", true},
  };
  for (const auto& [path, pcOnly] : routes) {
    test::ApiFixture f;
    const std::string keyed = path + "?k=" + std::string(kKey);
    for (auto* ip : {"127.0.0.1", kPhone.data()}) {
      auto refused = f.request("GET", path, ip);
      EXPECT_EQ(refused.status(), 401) << path;
      EXPECT_EQ(refused.body, "Eşleştirme anahtarı geçersiz. PC'deki QR kodunu yeniden okutun.\n");
      EXPECT_EQ(refused.header("Cache-Control"), "no-store");
      EXPECT_EQ(f.request("GET", path + "?k=wrongwrong12", ip).status(), 401) << path;
    }
    EXPECT_EQ(f.store().withLock([](HistoryStore::Locked& l) { return l.phoneSeen(); }), 0) << path;

    auto fromPhone = f.request("POST", keyed, std::string(kPhone));
    if (pcOnly) {
      EXPECT_EQ(fromPhone.status(), 403) << path;
      EXPECT_EQ(fromPhone.body, "yalnızca PC\n");
    } else {
      EXPECT_NE(fromPhone.status(), 401) << path;
      EXPECT_NE(fromPhone.status(), 403) << path;
    }
    // Only a request that passed the whole check counts as the phone being seen.
    EXPECT_EQ(f.store().withLock([](HistoryStore::Locked& l) { return l.phoneSeen(); }) != 0,
              !pcOnly)
        << path;
  }
}

TEST(Guard, KeySourcesAndPhoneSeen) {
  test::ApiFixture f;
  const std::string key(kKey);
  EXPECT_EQ(f.request("GET", "/api/state", "127.0.0.1", {{"X-Ravo-Key", key}}).status(), 200);
  EXPECT_EQ(f.request("GET", "/api/state", "127.0.0.1", {{"Cookie", "k=" + key}}).status(), 200);
  EXPECT_EQ(f.request("GET", "/api/state?k=", "127.0.0.1", {{"Cookie", "k=" + key}}).status(), 200);
  EXPECT_EQ(
      f.request("GET", "/api/state?k=wrongwrong12", "127.0.0.1", {{"Cookie", "k=" + key}}).status(),
      401);
  // Loopback callers are the PC itself, not the phone.
  EXPECT_EQ(f.store().withLock([](HistoryStore::Locked& l) { return l.phoneSeen(); }), 0);
  const auto before = nowMs();
  EXPECT_EQ(f.request("GET", "/api/state?k=" + key, std::string(kPhone)).status(), 200);
  EXPECT_GE(f.store().withLock([](HistoryStore::Locked& l) { return l.phoneSeen(); }), before);
}

TEST(Guard, RequestsFromAnotherPageChangeNothing) {
  const std::string cookie = "k=" + std::string(kKey);
  const std::vector<std::pair<std::string, std::string>> foreign[] = {
      {{"Origin", "http://127.0.0.1:3000"}},
      {{"Origin", "null"}},
      {{"Sec-Fetch-Site", "same-site"}},
  };
  for (const char* path : {"/api/clear", "/api/text", "/api/upload", "/api/settings",
                           "/api/newtoken", "/api/once", "/api/seen", "/api/firewall"}) {
    for (auto headers : foreign) {
      test::ApiFixture f;
      headers.emplace_back("Cookie", cookie);
      headers.emplace_back("Host", "127.0.0.1:18775");
      auto refused = f.request("POST", path, "127.0.0.1", headers);
      EXPECT_EQ(refused.status(), 403) << path << " " << headers.front().second;
      EXPECT_EQ(refused.body, "başka bir siteden gelen istek reddedildi\n");
      EXPECT_EQ(f.store().snapshot().version, 1) << path;
      EXPECT_EQ(f.config().get().Token, kKey) << path;
    }
  }
  // The Shortcuts app's route and the share target are exempt: their peers send neither field
  // reliably and cannot be told apart from a page here.
  test::ApiFixture f;
  EXPECT_NE(f.request("POST", "/api/s?k=" + std::string(kKey), "127.0.0.1",
                      {{"Origin", "null"}, {"Content-Type", "text/plain"}})
                .status(),
            403);
}

TEST(Guard, ActionRoutesAnswerOnlyPost) {
  const std::string key(kKey);
  for (const char* path :
       {"/api/seen", "/api/delete", "/api/clear", "/api/open", "/api/copy", "/api/sendpaths",
        "/api/openfolder", "/api/firewall", "/api/once", "/api/quit"}) {
    for (const char* method : {"GET", "HEAD", "PUT", "DELETE"}) {
      test::ApiFixture f;
      auto refused = f.request(method, std::string(path) + "?k=" + key + "&id=x");
      EXPECT_EQ(refused.status(), 405) << method << " " << path;
      EXPECT_EQ(refused.header("Allow"), "POST") << path;
      if (std::string_view(method) != "HEAD") {
        EXPECT_EQ(refused.body, "POST\n") << path;
      }
      EXPECT_EQ(f.store().snapshot().version, 1) << path;
      EXPECT_TRUE(f.desktop().calls().empty()) << path;
    }
  }
}

}  // namespace
}  // namespace ravo::api
