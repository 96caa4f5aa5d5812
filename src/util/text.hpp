#pragma once
// Small text helpers shared by the modules.
#include <string>
#include <string_view>

namespace ravo {

char asciiLower(char c);
std::string asciiLowercase(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// The value of one hexadecimal digit of either case; -1 for any other character.
int hexValue(char c);

// Removes ASCII blanks and tabs at both ends (HTTP optional white space).
std::string_view trimOws(std::string_view text);

}  // namespace ravo
