#pragma once
// Query strings, form bodies and percent-encoding as browsers and the Shortcuts app send them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravo::http {

// Decodes %XX escapes (and "+" as a blank when `plusIsSpace`); nullopt on a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// The pairs of an application/x-www-form-urlencoded text in order; malformed pairs are skipped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery);

// The first value of `name`, or nullopt when it does not occur.
std::optional<std::string> queryValue(std::string_view rawQuery, std::string_view name);

// The value of the first cookie called `name` in the "Cookie" fields, or nullopt.
std::optional<std::string> cookieValue(const std::vector<std::string_view>& cookieFields,
                                       std::string_view name);

}  // namespace ravo::http
