#pragma once
// Windows' file times as Unix seconds.
#include <cstdint>

namespace ravo {

// A FILETIME's two halves (100 ns intervals since 1601-01-01) as seconds since 1970-01-01.
inline std::int64_t unixSecondsOfFileTime(std::uint32_t high, std::uint32_t low) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(high) << 32) | low;
  return static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

}  // namespace ravo
