// Range and conditional request headers against a file of fuzzer-chosen size and time, and the
// HTTP date form for any time: accepted ranges (at most 100, none overlapping) lie inside the
// file, and a formatted date always parses back.
#include <algorithm>

#include "fuzz/fuzz_input.hpp"
#include "http/byte_ranges.hpp"
#include "http/preconditions.hpp"

using namespace ravo;

// Takes the input apart in a fixed order: file size, modification time, Range line, method line,
// then one line per condition header. Reordering these reads would give every stored corpus input
// another meaning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const auto fileSize = in.number<std::uint64_t>();
  const auto modified = in.number<std::int64_t>();

  const std::string date = http::formatHttpDate(modified);
  const auto parsed = http::parseHttpDate(date);
  // A time outside the span that the HTTP date form covers is expected back as the nearest end of
  // that span, not as itself.
  fuzz::check(parsed == std::clamp(modified, http::kFirstHttpDate, http::kLastHttpDate),
              "formatted date parses back", date);

  const std::string_view range = in.line();
  const http::RangeRequest r = http::parseRange(range, fileSize);
  if (r.kind == http::RangeRequest::Kind::ranges) {
    fuzz::check(!r.ranges.empty() && r.ranges.size() <= 100, "1 to 100 ranges", range);
    auto sorted = r.ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    // The copy is sorted by start, so comparing neighbours is enough. Touching ranges pass: start
    // 0 with length 2, then start 2, gives 2 <= 2.
    for (std::size_t i = 1; i < sorted.size(); ++i)
      fuzz::check(sorted[i - 1].start + sorted[i - 1].length <= sorted[i].start,
                  "ranges do not overlap", range);
    std::uint64_t total = 0;
    for (const auto& part : r.ranges) {
      // The length is compared with what is left after the start, because start + length could
      // wrap around in 64 bits. Testing start < fileSize first keeps the subtraction from wrapping
      // too.
      fuzz::check(part.length > 0 && part.start < fileSize && part.length <= fileSize - part.start,
                  "range inside the file", range);
      total += part.length;
    }
    fuzz::check(total <= fileSize, "ranges no longer than the file", range);
  } else {
    fuzz::check(r.ranges.empty(), "no ranges without a ranges reply", range);
  }

  const std::string method(in.line());
  http::HeaderList headers;
  for (const char* name :
       {"If-Match", "If-Unmodified-Since", "If-None-Match", "If-Modified-Since", "If-Range"}) {
    // A short input leaves the later headers absent, which is a different case from present but
    // empty.
    if (in.empty()) break;
    headers.add(name, in.line());
  }
  const auto known = modified != 0 ? std::optional(modified) : std::nullopt;
  const auto pre = http::evaluatePreconditions(method, headers, known);
  if (pre.outcome == http::Precondition::notModified)
    fuzz::check(method == "GET" || method == "HEAD", "304 only for GET and HEAD", method);
  return 0;
}
