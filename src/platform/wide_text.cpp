#include "platform/wide_text.hpp"

#include "util/utf8_text.hpp"

namespace ravo {

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t c = decodeUtf8At(text, at, length);
    at += length;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string utf8FromUtf16Units(const char16_t* units, std::size_t maxUnits) {
  if (!units) return {};
  std::size_t n = 0;
  while (n < maxUnits && units[n] != 0) ++n;
  return utf8FromUtf16({units, n});
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wideFromUtf8(std::string_view text) {
  const std::u16string units = utf16FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

std::string utf8FromWide(std::wstring_view units) {
  return utf8FromUtf16({reinterpret_cast<const char16_t*>(units.data()), units.size()});
}

std::string utf8FromWideUnits(const wchar_t* units, std::size_t maxUnits) {
  return utf8FromUtf16Units(reinterpret_cast<const char16_t*>(units), maxUnits);
}
#endif

}  // namespace ravo
