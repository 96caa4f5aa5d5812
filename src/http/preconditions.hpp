#pragma once
// Conditional requests against a file whose only validator is its modification time (whole
// seconds; no entity tags), and the HTTP date form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/header_list.hpp"

namespace ravo::http {

// The first and last second the HTTP date form can show: 0000-01-01 and 9999-12-31.
constexpr std::int64_t kFirstHttpDate = -62167219200;
constexpr std::int64_t kLastHttpDate = 253402300799;

// "Sun, 06 Nov 1994 08:49:37 GMT". Times outside the form's years are shown as its first or
// last second.
std::string formatHttpDate(std::int64_t unixSeconds);

// IMF-fixdate, the obsolete RFC 850 form and asctime; nullopt for anything else.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

enum class Precondition { proceed, notModified, failed };

struct PreconditionResult {
  Precondition outcome = Precondition::proceed;
  bool rangeApplies = true;  // false when "If-Range" tells to send the whole file
};

// The evaluation order of RFC 9110, section 13.2.2. `modified` is nullopt when the file has no
// usable time (zero or the Unix epoch): the date conditions are then passed over.
PreconditionResult evaluatePreconditions(std::string_view method, const HeaderList& headers,
                                         std::optional<std::int64_t> modified);

}  // namespace ravo::http
