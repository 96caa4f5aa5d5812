#pragma once
// Splits one fuzz input into the values a target needs: numbers and short strings from the
// front, the rest as the main payload. Running out of bytes yields zeros and empty strings, so
// every input is usable and small changes to it stay small changes to the values.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ravo::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  template <class Int>
  Int number() {
    Int value{};
    const std::size_t n = std::min(sizeof value, rest_.size());
    std::memcpy(&value, rest_.data(), n);
    rest_.remove_prefix(n);
    return value;
  }

  // A number in [0, bound).
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : number<std::uint16_t>() % bound; }

  // Bytes up to the next "\n" (or the end), the "\n" dropped: lets seeds be written as lines.
  std::string_view line() {
    const auto lf = rest_.find('\n');
    const std::string_view out = rest_.substr(0, lf);
    rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
    return out;
  }

  std::string_view rest() {
    const std::string_view out = rest_;
    rest_ = {};
    return out;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A failed property: report it the way a sanitizer would, so both the fuzzer and the replay
// stop on the input.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property failed: %.*s [%.*s]\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

}  // namespace ravo::fuzz
