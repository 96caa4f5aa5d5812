// System error texts under Wine: the wide text of the system in UTF-8, for the standard
// library's error codes and for Boost's (Asio's), which MinGW keeps in a category of their own.
#include "platform/error_text.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <boost/system/error_code.hpp>

#include "platform/wide_text.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

TEST(ErrorText, WindowsErrorsAreTheSystemsWideTextInUtf8) {
  // On Windows the Turkish texts hold letters outside ASCII, which the ANSI code page would
  // mangle; Wine answers in English whatever the language.
  ::SetThreadUILanguage(MAKELANGID(LANG_TURKISH, SUBLANG_DEFAULT));
  for (const DWORD error :
       {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}}) {
    wchar_t text[512];
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, text, 512, nullptr);
    ASSERT_GT(n, 0u) << error;
    std::string expected = utf8FromWideUnits(text, n);
    while (!expected.empty() &&
           (expected.back() == '\n' || expected.back() == '\r' || expected.back() == ' '))
      expected.pop_back();
    const std::string fromStd = errorText({static_cast<int>(error), std::system_category()});
    EXPECT_EQ(fromStd, expected);
    EXPECT_TRUE(isValidUtf8(fromStd)) << fromStd;
    const boost::system::error_code asio(static_cast<int>(error), boost::system::system_category());
    EXPECT_EQ(errorText(asio), expected);
    // Boost's own text, compiled with BOOST_SYSTEM_USE_UTF8, is in UTF-8 too.
    EXPECT_TRUE(isValidUtf8(asio.message())) << asio.message();
  }
}

}  // namespace
}  // namespace ravo
