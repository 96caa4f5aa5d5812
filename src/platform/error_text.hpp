#pragma once
// The text of a system error in UTF-8. On Windows the standard library gives system errors in
// the ANSI code page ("Ge\xe7ersiz" where UTF-8 is declared); this asks for the wide text.
// Boost's error codes (Asio's) convert to std::error_code and are taken too.
#include <string>
#include <system_error>

namespace ravo {

std::string errorText(const std::error_code& ec);

}  // namespace ravo
