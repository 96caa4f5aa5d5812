#pragma once
// UTF-8 and UTF-16 (the text of Windows' wide calls). The conversions are portable so their rules
// hold, and are tested, on every system: an invalid UTF-8 byte and an unpaired surrogate each
// become U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace ravo {

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view units);

// The units up to the first zero unit among the first `maxUnits` (all of them when there is
// none); "" for a null pointer.
std::string utf8FromUtf16Units(const char16_t* units, std::size_t maxUnits);

#ifdef _WIN32
// The same for wchar_t, which is a UTF-16 unit on Windows.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view units);
std::string utf8FromWideUnits(const wchar_t* units, std::size_t maxUnits);
#endif

}  // namespace ravo
