#include "http/byte_ranges.hpp"

#include <algorithm>
#include <optional>

#include "util/text.hpp"

namespace ravo::http {
namespace {

// More ranges than any player asks for, each a part head in the reply: a request for thousands
// of tiny ranges would make a short request cost a long reply (RFC 9110 section 14.2 lets the
// server send the whole file instead).
constexpr std::size_t kMaxRanges = 100;

bool overlapping(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].start < ranges[i - 1].start + ranges[i - 1].length) return true;
  }
  return false;
}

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
    if (out.ranges.size() > kMaxRanges) return {Kind::whole, {}};
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (!anySpec) return {Kind::malformed, {}};
  if (out.ranges.empty()) return {beyondEnd ? Kind::unsatisfiable : Kind::malformed, {}};
  // Overlapping ranges are a broken or hostile client (the same bytes sent again and again):
  // send it all.
  if (overlapping(out.ranges)) return {Kind::whole, {}};
  out.kind = Kind::ranges;
  return out;
}

}  // namespace ravo::http
