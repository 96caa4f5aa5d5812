// The identification route proves that it holds the instance secret when challenged.
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "util/digest.hpp"

namespace ravo::api {
namespace {

TEST(PingRoute, ProvesTheInstanceSecretForAChallenge) {
  test::ApiFixture f;
  f.ctx().instanceSecret = "00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff";
  const std::string challenge(16, 'c');
  auto proven = f.request("GET", "/api/ping?c=" + challenge);
  EXPECT_EQ(proven.body, R"({"app":"ravo","host":"ravo.local","pc":"pc-name","proof":")" +
                             hmacSha256Hex(f.ctx().instanceSecret, challenge) + "\"}\n");
  // Without a challenge of 16 to 64 characters the document stays as it always was.
  for (const std::string& query : std::vector<std::string>{"", "?c=", "?c=" + std::string(15, 'c'),
                                                           "?c=" + std::string(65, 'c')})
    EXPECT_EQ(f.request("GET", "/api/ping" + query).body,
              "{\"app\":\"ravo\",\"host\":\"ravo.local\",\"pc\":\"pc-name\"}\n")
        << query;
}

TEST(Hmac, KnownAnswer) {
  // RFC 4231, test case 2.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
}  // namespace ravo::api
