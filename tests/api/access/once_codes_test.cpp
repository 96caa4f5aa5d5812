#include "api/once_codes.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "api_fixture.hpp"

namespace ravo::api {
namespace {

using test::kKey;

TEST(OnceCodes, OneUseWithinAMinute) {
  OnceCodes codes;
  const auto t0 = OnceCodes::Clock::now();
  const auto code = codes.issue(t0);
  EXPECT_EQ(code.size(), 20u);
  EXPECT_FALSE(codes.redeem("wrong", t0));
  EXPECT_TRUE(codes.redeem(code, t0 + std::chrono::seconds(59)));
  EXPECT_FALSE(codes.redeem(code, t0 + std::chrono::seconds(59)));  // used up

  const auto late = codes.issue(t0);
  EXPECT_FALSE(codes.redeem(late, t0 + OnceCodes::kValidFor));  // expired
}

// The PC view opened with a code reaches the page with the key, as if the key had been given.
TEST(OnceCodes, IndexTradesACodeForTheKeyOnce) {
  test::ApiFixture f;
  auto issued = f.request("POST", "/api/once?k=" + std::string(kKey));
  ASSERT_EQ(issued.status(), 200);
  const auto json = boost::json::parse(issued.body);
  const std::string code(json.at("code").as_string());

  auto redirect = f.request("GET", "/?pc=1&o=" + code);
  EXPECT_EQ(redirect.status(), 302);
  EXPECT_EQ(redirect.header("Location"), "/?pc=1&k=" + std::string(kKey));

  auto again = f.request("GET", "/?pc=1&o=" + code);
  EXPECT_EQ(again.status(), 200);  // the page, without the key
  EXPECT_EQ(again.header("Set-Cookie"), "");

  // Only the PC asks for codes.
  EXPECT_EQ(
      f.request("POST", "/api/once?k=" + std::string(kKey), std::string(test::kPhone)).status(),
      403);
}

}  // namespace
}  // namespace ravo::api
