/*
 * Checks what parseRange makes of a Range header and a file size: a kind, and for accepted headers
 * the start and length of each range. A table pairs headers with exact results, most of them
 * against a 10-byte file. Generated headers then probe the limit on the number of ranges.
 */
#include "http/byte_ranges.hpp"

#include <gtest/gtest.h>

namespace ravo::http {
namespace {

using Kind = RangeRequest::Kind;

TEST(ByteRanges, ParsesAsRfc9110Defines) {
  struct Case {
    std::string_view header;
    std::uint64_t size;
    Kind kind;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // start, length
  };
  // The end in a header is inclusive, so 0-1 has length 2, and it is cut at the file's end: 8-100
  // of 10 bytes gives start 8, length 2. A suffix counts from the end, so -3 starts at 7. Ranges
  // past the end are dropped while another can be served. 10-5 is unsatisfiable but 5-2 malformed,
  // as only the latter starts inside the file.
  const Case cases[] = {
      {"", 10, Kind::whole, {}},
      {"bytes=0-1", 10, Kind::ranges, {{0, 2}}},
      {"Bytes=0-1", 10, Kind::ranges, {{0, 2}}},
      {"bytes=5-", 10, Kind::ranges, {{5, 5}}},
      {"bytes=-3", 10, Kind::ranges, {{7, 3}}},
      {"bytes=-30", 10, Kind::ranges, {{0, 10}}},
      {"bytes=8-100", 10, Kind::ranges, {{8, 2}}},
      {"bytes=0-0, 2-3 ,-1", 10, Kind::ranges, {{0, 1}, {2, 2}, {9, 1}}},
      {"bytes=10-", 10, Kind::unsatisfiable, {}},
      {"bytes=10-20, 30-", 10, Kind::unsatisfiable, {}},
      {"bytes=-0", 10, Kind::unsatisfiable, {}},
      {"bytes=10-5", 10, Kind::unsatisfiable, {}},
      {"bytes=20-,1-2", 10, Kind::ranges, {{1, 2}}},
      {"bytes=0-5,3-9", 10, Kind::whole, {}},  // overlapping ranges
      {"bytes=0-1,1-2", 10, Kind::whole, {}},
      {"bytes=-3,6-", 10, Kind::whole, {}},
      {"bytes=5-6,0-1,2-4", 10, Kind::ranges, {{5, 2}, {0, 2}, {2, 3}}},
      {"bytes=0-", 0, Kind::whole, {}},  // an empty file ignores Range
      {"bytes=5-2", 10, Kind::malformed, {}},
      {"bytes=x-2", 10, Kind::malformed, {}},
      {"bytes=1", 10, Kind::malformed, {}},
      {"bytes=", 10, Kind::malformed, {}},
      {"bytes=+1-2", 10, Kind::malformed, {}},
      {"items=0-1", 10, Kind::malformed, {}},
      {"bytes=0-99999999999999999999999", 10, Kind::malformed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const RangeRequest r = parseRange(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (const auto& br : r.ranges) got.emplace_back(br.start, br.length);
    // Order counts here: the ranges must come back as the header listed them, not sorted.
    EXPECT_EQ(got, c.ranges);
  }
}

// Each range costs a part head in the reply: past 100 the whole file is cheaper for both sides.
TEST(ByteRanges, MoreThanAHundredRangesGetTheWholeFile) {
  // ranges(3) gives bytes=0-0,2-2,4-4. The gaps rule out overlap, and the sizes used below hold
  // every range, so only the count can change the result.
  auto ranges = [](int n) {
    std::string header = "bytes=";
    for (int i = 0; i < n; ++i)
      header += (i ? "," : "") + std::to_string(2 * i) + "-" + std::to_string(2 * i);
    return header;
  };
  EXPECT_EQ(parseRange(ranges(100), 1000).ranges.size(), 100u);
  EXPECT_EQ(parseRange(ranges(101), 1000).kind, Kind::whole);
  EXPECT_EQ(parseRange(ranges(100000), 1000000).kind, Kind::whole);
}

}  // namespace
}  // namespace ravo::http
