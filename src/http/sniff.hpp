#pragma once
// Content sniffing for files whose type nothing else tells: the rules for identifying an unknown
// MIME type of the WHATWG MIME Sniffing standard, with scriptable types allowed.
#include <string>
#include <string_view>

namespace ravo::http {

// How many leading bytes the rules look at.
inline constexpr std::size_t kSniffLength = 512;

// The type of a resource that begins with `header` (only its first kSniffLength bytes count);
// "application/octet-stream" when nothing matches. Text types carry their charset.
std::string sniffContentType(std::string_view header);

}  // namespace ravo::http
