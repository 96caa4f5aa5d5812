#pragma once
// The "Range" request header for the unit "bytes" (RFC 9110, section 14).
#include <cstdint>
#include <string_view>
#include <vector>

namespace ravo::http {

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

struct RangeRequest {
  enum class Kind {
    whole,          // no usable Range: send the whole file with 200
    ranges,         // one or more satisfiable ranges
    unsatisfiable,  // nothing overlaps the file: 416 with "bytes */size"
    malformed,      // 416
  } kind = Kind::whole;
  std::vector<ByteRange> ranges;  // in request order, each within the file
};

// Ranges of a file of `size` bytes. An empty header, an empty file, more than 100 ranges and
// ranges that overlap give `whole`.
RangeRequest parseRange(std::string_view header, std::uint64_t size);

}  // namespace ravo::http
