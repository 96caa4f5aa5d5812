/*
 * Takes apart query strings and cookie fields. parseQuery splits the raw text first and decodes
 * each half through percentDecode afterwards, so an escaped "&" or "=" stays part of its name or
 * value; queryValue searches that result. cookieValue works on its own and returns values without
 * percent-decoding them.
 */
#include "http/url.hpp"

#include "util/text.hpp"

namespace ravo::http {
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" fails here (0 + 2 >= 2), while "%41" passes and
      // gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!rawQuery.empty()) {
    const auto amp = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    // A semicolon is not a separator; such a pair is malformed and dropped.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const auto eq = pair.find('=');
    auto name = percentDecode(pair.substr(0, eq), true);
    // A pair without "=" counts as a name with an empty value: "a=1&b" gives ("a", "1") and ("b",
    // "").
    auto value = percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (!name || !value) continue;
    out.emplace_back(std::move(*name), std::move(*value));
  }
  return out;
}

std::optional<std::string> queryValue(std::string_view rawQuery, std::string_view name) {
  for (auto& [n, v] : parseQuery(rawQuery)) {
    if (n == name) return std::move(v);
  }
  return std::nullopt;
}

std::optional<std::string> cookieValue(const std::vector<std::string_view>& cookieFields,
                                       std::string_view name) {
  for (std::string_view field : cookieFields) {
    while (!field.empty()) {
      const auto semi = field.find(';');
      std::string_view part = trimOws(field.substr(0, semi));
      field = semi == std::string_view::npos ? std::string_view() : field.substr(semi + 1);
      const auto eq = part.find('=');
      if (eq == std::string_view::npos) continue;
      if (trimOws(part.substr(0, eq)) != name) continue;
      std::string_view value = trimOws(part.substr(eq + 1));
      // Strips one pair of enclosing quotes; the size check keeps a lone quote from counting as
      // both ends.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
  }
  return std::nullopt;
}

}  // namespace ravo::http
