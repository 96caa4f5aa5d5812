#include "util/token.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <vector>

namespace ravo {

std::string tokenFromBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) out += kTokenAlphabet[b % kTokenAlphabet.size()];
  return out;
}

std::string randToken(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Without a working random source no key can be made safely; there is nothing to fall back to.
  if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) std::abort();
  return tokenFromBytes(bytes);
}

bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ravo
