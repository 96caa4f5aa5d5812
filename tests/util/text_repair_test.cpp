#include <gtest/gtest.h>

#include "util/json.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

TEST(RepairUtf8, EachBrokenByteBecomesOneReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xe9", "caf\ufffd"},                                        // Latin-1
      {"\xc3", "\ufffd"},                                              // cut at the end
      {"\xe2\x82x", "\ufffd\ufffdx"},                                  // cut in the middle
      {"\xed\xa0\xbd", "\ufffd\ufffd\ufffd"},                          // an encoded surrogate
      {"\xc0\xaf", "\ufffd\ufffd"},                                    // over-long
      {"ok \u015f \U0001F600 \ufffd", "ok \u015f \U0001F600 \ufffd"},  // valid stays as it is
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(repairUtf8(in), out) << in;
    EXPECT_TRUE(isValidUtf8(repairUtf8(in)));
  }
}

TEST(RepairJsonText, UnpairedSurrogatesAndBrokenBytesBecomeReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"t":"\ud83d"})", "\ufffd"},
      {R"({"t":"a\udc00b"})", "a\ufffdb"},
      {R"({"t":"\ud83d\ude00"})", "\U0001F600"},  // a pair is kept
      {R"({"t":"\ud83d\u0041"})", "\ufffdA"},     // a high one before a plain escape
      {R"({"t":"\\ud83d"})", "\\ud83d"},          // an escaped backslash, no escape
      {R"({"t":"\"\ud800"})", "\"\ufffd"},
      {"{\"t\":\"caf\xe9\"}", "caf\ufffd"},
      {R"({"t":"\uD83D\uDE00\uDE00"})", "\U0001F600\ufffd"},
  };
  for (const auto& [in, text] : cases) {
    const auto parsed = parseJson(repairJsonText(in));
    ASSERT_TRUE(parsed) << in;
    EXPECT_EQ(parsed->at("t").as_string(), text) << in;
  }
  // Outside strings nothing changes: bad JSON stays bad.
  EXPECT_FALSE(parseJson(repairJsonText(R"({"t": \ud83d})")));
  EXPECT_EQ(repairJsonText(R"(["\u00e9", 1])"), R"(["\u00e9", 1])");
}

}  // namespace
}  // namespace ravo
