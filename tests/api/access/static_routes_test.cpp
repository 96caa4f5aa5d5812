#include <gtest/gtest.h>

#include "api/web_assets.hpp"
#include "api_fixture.hpp"
#include "http/type_table.hpp"

namespace ravo::api {
namespace {

using test::kKey;

TEST(StaticRoutes, TypesAndCaching) {
  http::initTypeTable("/etc/mime.types");
  test::ApiFixture f;
  const struct {
    std::string path, type, cache;
  } cases[] = {
      {"/qr.js", "text/javascript; charset=utf-8", "max-age=86400"},
      {"/icon.png", "image/png", "max-age=86400"},
      {"/icon-192.png", "image/png", "max-age=86400"},
      {"/icon-512.png", "image/png", "max-age=86400"},
      {"/favicon.ico", "image/x-icon", "max-age=86400"},
      {"/sw.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/", "text/html; charset=utf-8", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "no-cache"},
  };
  for (const auto& c : cases) {
    auto ex = f.request("GET", c.path);
    EXPECT_EQ(ex.status(), 200) << c.path;
    EXPECT_EQ(ex.header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(ex.header("Cache-Control"), c.cache) << c.path;
    EXPECT_EQ(ex.header("Set-Cookie"), "") << c.path;
    EXPECT_FALSE(ex.body.empty()) << c.path;
  }
  for (auto path : {"/api/nothing", "/favicon.png", "/api/state/x", "/index.htm"}) {
    auto ex = f.request("GET", path);
    EXPECT_EQ(ex.status(), 404) << path;
    EXPECT_EQ(ex.body, "404 page not found\n") << path;
  }
}

TEST(StaticRoutes, TheIconsArePngsOfTheirSize) {
  for (auto [name, side] :
       {std::pair{"icon.png", 180u}, {"icon-192.png", 192u}, {"icon-512.png", 512u}}) {
    const auto png = webAsset(name);
    ASSERT_TRUE(png) << name;
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
      return (unsigned(static_cast<unsigned char>((*png)[at])) << 24) |
             (unsigned(static_cast<unsigned char>((*png)[at + 1])) << 16) |
             (unsigned(static_cast<unsigned char>((*png)[at + 2])) << 8) |
             unsigned(static_cast<unsigned char>((*png)[at + 3]));
    };
    EXPECT_EQ(be32(16), side) << name;
    EXPECT_EQ(be32(20), side) << name;
  }
}

TEST(IndexRoute, SetsTheCookieOnlyForTheRightKey) {
  test::ApiFixture f;
  EXPECT_EQ(f.request("GET", "/?k=" + std::string(kKey)).header("Set-Cookie"),
            "k=abcdefghjkmn; Path=/; Max-Age=315360000; SameSite=Lax; HttpOnly");
  EXPECT_EQ(f.request("GET", "/index.html?k=wrongwrong12").header("Set-Cookie"), "");
  auto r = test::makeRequest("GET", "/?k=" + std::string(kKey));
  r.secure = true;
  test::FakeExchange secure(std::move(r));
  secure.run([&](http::Exchange& e) { return f.mux().serve(e); });
  EXPECT_EQ(secure.header("Set-Cookie"),
            "k=abcdefghjkmn; Path=/; Max-Age=315360000; SameSite=Lax; HttpOnly; Secure");
}

TEST(PingRoute, IdentifiesTheProgram) {
  test::ApiFixture f;
  auto ex = f.request("POST", "/api/ping");
  EXPECT_EQ(ex.status(), 200);
  EXPECT_EQ(ex.body, "{\"app\":\"ravo\",\"host\":\"ravo.local\",\"pc\":\"pc-name\"}\n");
  EXPECT_EQ(ex.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(ex.header("Cache-Control"), "no-store");
  EXPECT_EQ(ex.header("Content-Type"), "application/json; charset=utf-8");
}

}  // namespace
}  // namespace ravo::api
