#pragma once
// UTF-8 text as the phone sends it: code points, Unicode white space, validity. Bytes that are
// not well-formed UTF-8 count as one U+FFFD each.
#include <cstddef>
#include <string>
#include <string_view>

namespace ravo {

// The code point at `at` and its length in bytes (U+FFFD and 1 for a byte that starts nothing
// well-formed).
char32_t decodeUtf8At(std::string_view text, std::size_t at, std::size_t& length);
void appendUtf8(std::string& out, char32_t c);

bool isUnicodeSpace(char32_t c);
// Removes Unicode white space at both ends.
std::string_view trimSpace(std::string_view text);
bool isBlank(std::string_view text);
bool isValidUtf8(std::string_view text);
// `text` with each byte that starts nothing well-formed replaced by U+FFFD; valid text unchanged.
std::string repairUtf8(std::string_view text);

}  // namespace ravo
