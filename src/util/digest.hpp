#pragma once
// Keyed digests for proving that a peer holds a secret without sending it.
#include <string>
#include <string_view>

namespace ravo {

// The lower-case hex HMAC-SHA256 of `message` under `key`.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// `n` bytes from the system's secure random source, as lower-case hex.
std::string randomHex(std::size_t n);

}  // namespace ravo
