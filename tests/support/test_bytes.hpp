#pragma once
// Bytes for transfer tests: reproducible noise, and the digest the program reports for them.
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "util/digest.hpp"

namespace ravo::test {

// `n` bytes that compress badly and are the same for the same seed.
inline std::string randomBytes(std::size_t n, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

// Lower-case hex SHA-256, as items carry it.
inline std::string sha256Of(std::string_view bytes) {
  Digest digest;
  digest.update(bytes);
  return digest.hex();
}

}  // namespace ravo::test
