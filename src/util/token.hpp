#pragma once
// Access keys and item identifiers.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ravo {

// The 31 characters of keys and identifiers: lower-case letters without i, l and o, then 2 to 9.
inline constexpr std::string_view kTokenAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";

// n characters from the system's secure random source, byte b giving kTokenAlphabet[b % 31].
std::string randToken(std::size_t n);

// The mapping of randToken for given bytes.
std::string tokenFromBytes(std::span<const std::uint8_t> bytes);

// Equal length and equal bytes, compared in time independent of where they differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace ravo
