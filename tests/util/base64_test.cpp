#include "util/base64.hpp"

#include <gtest/gtest.h>

namespace ravo {
namespace {

TEST(Base64, RoundTripAndRefusals) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xff\xfe", "//4="},
      {"deneme ö.bin", "ZGVuZW1lIMO2LmJpbg=="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encodeBase64(bytes), text);
    EXPECT_EQ(decodeBase64(text), bytes) << text;
  }
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Z!==", "=Zg="})
    EXPECT_EQ(decodeBase64(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ravo
