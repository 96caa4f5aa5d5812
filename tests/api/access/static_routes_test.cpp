/*
 * Checks the built-in web files as a browser receives them: type, caching, compressed copies and
 * revalidation by tag. Requests go through the full router, and the bodies are compared with what
 * webAsset returns under the same name, or under that name with ".gz" or ".br" added. The last
 * cases cover the cookie that the index page sets for the right key and the ping route's answer.
 */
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
  // Scripts and icons may be reused for 86400 seconds, one day, without asking. The page and sw.js
  // are "no-cache", so a browser has to revalidate them before each reuse.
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
    // No request here carries a key: the files are served regardless, and no cookie is handed out.
    EXPECT_EQ(ex.header("Set-Cookie"), "") << c.path;
    EXPECT_FALSE(ex.body.empty()) << c.path;
  }
  // Near misses of real paths: "/" does not catch unknown names, and the state route does not
  // match paths below it.
  for (auto path : {"/api/nothing", "/favicon.png", "/api/state/x", "/index.htm"}) {
    auto ex = f.request("GET", path);
    EXPECT_EQ(ex.status(), 404) << path;
    EXPECT_EQ(ex.body, "404 page not found\n") << path;
  }
}

// Reads the size from the PNG header itself. After the 8-byte signature and the 8 bytes of the
// first chunk's length and type come the width at offset 16 and the height at 20.
TEST(StaticRoutes, TheIconsArePngsOfTheirSize) {
  for (auto [name, side] :
       {std::pair{"icon.png", 180u}, {"icon-192.png", 192u}, {"icon-512.png", 512u}}) {
    const auto file = webAsset(name);
    ASSERT_TRUE(file) << name;
    const auto png = &file->bytes;
    // Both numbers end at byte 23, so the reads below stay inside the file.
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    // Big-endian: the bytes 00 00 02 00 give 2 << 8 = 512. The cast to unsigned char comes first
    // because a byte such as C0, the 192 of the middle icon, would turn negative where char is
    // signed.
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

TEST(StaticRoutes, CompressedCopiesGoToClientsThatAcceptThem) {
  test::ApiFixture f;
  // The higher q wins, br wins a tie, and q=0 rules a coding out. "*" accepts br as well, while
  // the icon goes out as built whatever the client accepts.
  const struct {
    std::string path, acceptEncoding, coding;  // coding "" = the file as built
  } cases[] = {
      {"/", "gzip, deflate, br, zstd", "br"},
      {"/index.html", "gzip, deflate", "gzip"},
      {"/sw.js", "br;q=0, gzip", "gzip"},
      {"/qr.js", "gzip;q=0.5, br;q=0.4", "gzip"},
      {"/qr.js", "*", "br"},
      {"/", "", ""},
      {"/", "identity, deflate", ""},
      {"/sw.js", "br;q=0, gzip;q=0", ""},
      {"/icon.png", "br, gzip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.acceptEncoding);
    auto ex = f.request("GET", c.path, "10.213.7.2", {{"Accept-Encoding", c.acceptEncoding}});
    ASSERT_EQ(ex.status(), 200);
    const std::string name = c.path == "/" ? "index.html" : c.path.substr(1);
    const auto plain = webAsset(name);
    // The header says "gzip" but the asset's name ends in "gz"; for br the two are the same.
    const std::string suffix = c.coding == "gzip" ? "gz" : c.coding;
    const auto sent = c.coding.empty() ? plain : webAsset(name + "." + suffix);
    ASSERT_TRUE(sent);
    EXPECT_EQ(ex.header("Content-Encoding"), c.coding);
    EXPECT_EQ(ex.body, sent->bytes);
    // The tag is built from the plain file's digest in every case, so only the suffix, "-gz" or
    // "-br", tells the copies apart.
    EXPECT_EQ(ex.header("ETag"),
              "\"" + std::string(plain->digest) + (suffix.empty() ? "" : "-" + suffix) + "\"");
    // Vary is sent with the plain copy too, or a shared cache could hand it to clients with other
    // encodings. The icon has one form and needs none.
    EXPECT_EQ(ex.header("Vary"), name == "icon.png" ? "" : "Accept-Encoding");
    if (!c.coding.empty()) {
      EXPECT_LT(sent->bytes.size(), plain->bytes.size() / 2);
    }
  }
}

TEST(StaticRoutes, EachRepresentationIsRevalidatedByItsOwnTag) {
  test::ApiFixture f;
  // Accept-Encoding is sent even when empty; the other two headers are left out unless given.
  const auto get = [&](std::string acceptEncoding, std::string ifNoneMatch,
                       std::string range = "") {
    std::vector<std::pair<std::string, std::string>> headers{{"Accept-Encoding", acceptEncoding}};
    if (!ifNoneMatch.empty()) headers.emplace_back("If-None-Match", ifNoneMatch);
    if (!range.empty()) headers.emplace_back("Range", range);
    return f.request("GET", "/", "127.0.0.1", headers);
  };
  const std::string brTag = get("br", "").header("ETag");
  const std::string gzTag = get("gzip", "").header("ETag");
  const std::string plainTag = get("", "").header("ETag");
  EXPECT_NE(brTag, gzTag);
  EXPECT_NE(brTag, plainTag);

  // The tag sits second in a list and is marked weak. If-None-Match compares weakly, so W/ does
  // not stop the match.
  auto held = get("br", "\"other\", W/" + brTag);
  EXPECT_EQ(held.status(), 304);
  EXPECT_EQ(held.body, "");
  EXPECT_EQ(held.header("ETag"), brTag);
  EXPECT_EQ(held.header("Vary"), "Accept-Encoding");
  EXPECT_EQ(held.header("Cache-Control"), "no-cache");
  EXPECT_EQ(held.header("Content-Type"), "");
  EXPECT_EQ(get("", "*").status(), 304);

  // A tag of another representation does not stand for this one.
  auto other = get("gzip", brTag);
  EXPECT_EQ(other.status(), 200);
  EXPECT_EQ(other.header("Content-Encoding"), "gzip");
  EXPECT_EQ(get("", gzTag).status(), 200);

  // Compressed bytes are sent whole: a range of them would mean nothing to the client.
  auto ranged = get("gzip", "", "bytes=0-9");
  EXPECT_EQ(ranged.status(), 200);
  EXPECT_EQ(ranged.body, webAsset("index.html.gz")->bytes);
  EXPECT_EQ(ranged.header("Content-Range"), "");
}

TEST(IndexRoute, SetsTheCookieOnlyForTheRightKey) {
  test::ApiFixture f;
  // Max-Age is 3650 days of 86400 seconds.
  EXPECT_EQ(f.request("GET", "/?k=" + std::string(kKey)).header("Set-Cookie"),
            "k=abcdefghjkmn; Path=/; Max-Age=315360000; SameSite=Lax; HttpOnly");
  // The wrong key is 12 characters long like the right one, so length alone does not earn the
  // cookie.
  EXPECT_EQ(f.request("GET", "/index.html?k=wrongwrong12").header("Set-Cookie"), "");
  // Built by hand because the fixture's request() cannot set the secure flag, which alone adds ";
  // Secure".
  auto r = test::makeRequest("GET", "/?k=" + std::string(kKey));
  r.secure = true;
  test::FakeExchange secure(std::move(r));
  secure.run([&](http::Exchange& e) { return f.mux().serve(e); });
  EXPECT_EQ(secure.header("Set-Cookie"),
            "k=abcdefghjkmn; Path=/; Max-Age=315360000; SameSite=Lax; HttpOnly; Secure");
}

TEST(PingRoute, IdentifiesTheProgram) {
  test::ApiFixture f;
  // Answers a POST without a key, and the "*" below lets pages of any origin read it.
  auto ex = f.request("POST", "/api/ping");
  EXPECT_EQ(ex.status(), 200);
  EXPECT_EQ(ex.body, "{\"app\":\"ravo\",\"host\":\"ravo.local\",\"pc\":\"pc-name\"}\n");
  EXPECT_EQ(ex.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(ex.header("Cache-Control"), "no-store");
  EXPECT_EQ(ex.header("Content-Type"), "application/json; charset=utf-8");
}

}  // namespace
}  // namespace ravo::api
