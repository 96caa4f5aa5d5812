#include "http/byte_ranges.hpp"

#include <optional>

#include "util/text.hpp"

namespace ravo::http {
namespace {

std::optional<std::uint64_t> parseNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (n > (UINT64_MAX - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

RangeRequest parseRange(std::string_view header, std::uint64_t size) {
  using Kind = RangeRequest::Kind;
  RangeRequest out;
  if (header.empty() || size == 0) return out;
  if (!startsWithIgnoringAsciiCase(header, "bytes=")) return {Kind::malformed, {}};
  std::string_view list = header.substr(6);
  bool anySpec = false;
  bool beyondEnd = false;
  while (true) {
    const auto comma = list.find(',');
    std::string_view spec = trimOws(list.substr(0, comma));
    if (!spec.empty()) {
      anySpec = true;
      const auto dash = spec.find('-');
      if (dash == std::string_view::npos) return {Kind::malformed, {}};
      std::string_view first = trimOws(spec.substr(0, dash));
      std::string_view last = trimOws(spec.substr(dash + 1));
      if (first.empty()) {  // a suffix: the last n bytes
        auto n = parseNumber(last);
        if (!n) return {Kind::malformed, {}};
        if (*n == 0) {
          beyondEnd = true;
        } else {
          const std::uint64_t len = std::min(*n, size);
          out.ranges.push_back({size - len, len});
        }
      } else {
        auto start = parseNumber(first);
        if (!start) return {Kind::malformed, {}};
        if (*start >= size) {
          beyondEnd = true;
        } else {
          std::uint64_t end = size - 1;
          if (!last.empty()) {
            auto e = parseNumber(last);
            if (!e || *e < *start) return {Kind::malformed, {}};
            end = std::min(*e, size - 1);
          }
          out.ranges.push_back({*start, end - *start + 1});
        }
      }
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (!anySpec) return {Kind::malformed, {}};
  if (out.ranges.empty()) return {beyondEnd ? Kind::unsatisfiable : Kind::malformed, {}};
  std::uint64_t total = 0;
  for (const auto& r : out.ranges) total += r.length;
  // Ranges longer than the file together are a broken or hostile client: send it all.
  if (total > size) return {Kind::whole, {}};
  out.kind = Kind::ranges;
  return out;
}

}  // namespace ravo::http
