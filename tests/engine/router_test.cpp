/*
 * Exercises path cleaning and escaping on their own, then the router that builds on them. Requests
 * run through a fake exchange, and status, headers and body are read from it once the run has
 * ended. The fixture's handlers answer with their own pattern, so a response body names the route
 * that was chosen.
 */
#include "http/router.hpp"

#include <gtest/gtest.h>

#include "http/reply.hpp"
#include "support/fake_exchange.hpp"

namespace ravo::http {
namespace {

TEST(CleanPath, ResolvesSegmentsAndKeepsATrailingSlash) {
  // Apart from the root, a result ends in a slash only if the input does: "/a/b/" keeps it, while
  // "/a/." and "/a/b/.." both give "/a". Climbing above the root stays at "/".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"/a//b", "/a/b"},
      {"/a/./b", "/a/b"},
      {"/a/../b", "/b"},
      {"/../..", "/"},
      {"/a/b/", "/a/b/"},
      {"/a/.", "/a"},
      {"/a/b/..", "/a"},
      {"/\\example.com/.", "/\\example.com"},
      {"/f", "/f"},
      {"/ab/cd/../../ef", "/ef"},
      {"/a/bc/../d/", "/a/d/"},
      {"/x/y/z/../../..", "/"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(cleanPath(in), out) << in;
}

TEST(EscapePath, KeepsSafeCharactersAndEscapesTheRest) {
  EXPECT_EQ(escapePath("/\\example.com"), "/%5Cexample.com");
  EXPECT_EQ(escapePath("/a b/ç?#%"), "/a%20b/%C3%A7%3F%23%25");
  EXPECT_EQ(escapePath("/-._~$&+,/:;=@"), "/-._~$&+,/:;=@");
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    for (std::string pattern : {"/", "/api/ping", "/f/"}) {
      // The pattern is captured by value because the handler runs after the loop variable is gone.
      router.handle(pattern, [pattern](Exchange& ex) -> asio::awaitable<void> {
        co_await reply(ex, 200, pattern);
      });
    }
  }
  test::FakeExchange serve(std::string method, std::string target) {
    test::FakeExchange ex(test::makeRequest(std::move(method), target));
    ex.run([this](Exchange& e) { return router.serve(e); });
    return ex;
  }
  Router router;
};

TEST_F(RouterTest, MatchesExactPathsSubtreesAndTheFallback) {
  EXPECT_EQ(serve("GET", "/api/ping").body, "/api/ping");
  EXPECT_EQ(serve("GET", "/f/abc").body, "/f/");
  EXPECT_EQ(serve("GET", "/f/").body, "/f/");
  // A pattern without a trailing slash matches that path alone, so the longer path falls back to
  // "/".
  EXPECT_EQ(serve("GET", "/api/ping/x").body, "/");
  EXPECT_EQ(serve("GET", "/anything").body, "/");
}

TEST_F(RouterTest, RedirectsToTheCleanedPathWithItsQuery) {
  // The path is cleaned and escaped, but the query is copied as sent: "%20" stays "%20".
  struct Case {
    std::string method, target, location;
  } cases[] = {
      {"GET", "/f", "/f/"},
      {"GET", "/f?k=1", "/f/?k=1"},
      {"POST", "//api/ping", "/api/ping"},
      {"GET", "/api/./ping?x=%20", "/api/ping?x=%20"},
      {"GET", "/\\example.com/.", "/%5Cexample.com"},
  };
  for (const auto& c : cases) {
    auto ex = serve(c.method, c.target);
    EXPECT_EQ(ex.status(), 301) << c.target;
    EXPECT_EQ(ex.header("Location"), c.location) << c.target;
  }
  auto get = serve("GET", "/f");
  EXPECT_EQ(get.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get.body, "<a href=\"/f/\">Moved Permanently</a>.\n\n");
  // The redirect to a POST carries no HTML link, unlike the one to GET.
  EXPECT_EQ(serve("POST", "/f").body, "");
}

TEST(RouterFallback, UnroutedPathsWithoutAFallbackAre404) {
  Router router;
  test::FakeExchange ex(test::makeRequest("GET", "/nothing"));
  ex.run([&](Exchange& e) { return router.serve(e); });
  EXPECT_EQ(ex.status(), 404);
  EXPECT_EQ(ex.body, "404 page not found\n");
  EXPECT_EQ(ex.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(ex.header("X-Content-Type-Options"), "nosniff");
}

}  // namespace
}  // namespace ravo::http
