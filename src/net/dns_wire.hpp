#pragma once
// The few pieces of the DNS wire format the mDNS responder reads and writes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::net {

constexpr std::uint16_t dnsTypeA = 1;
constexpr std::uint16_t dnsTypeAny = 255;
constexpr std::size_t dnsHeaderSize = 12;

struct NameRead {
  std::string name;      // the labels joined by "."
  std::size_t next = 0;  // after the terminating zero, or after the first compression pointer
  bool ok = false;
};

// Reads a possibly compressed name at `offset`. Pointers may point anywhere in the packet; the
// read fails when it would leave the packet or take a 20th pointer.
NameRead readName(std::span<const std::uint8_t> packet, std::size_t offset);

// The uncompressed wire form of a dotted name: a length byte and the bytes of each part, then 0.
std::vector<std::uint8_t> encName(std::string_view name);

// One response carrying an A record for `name`. A non-empty `question` is copied verbatim after
// the header under QDCOUNT `questionCount`. `legacy` selects class IN with a 10 s TTL (a one-shot
// resolver); otherwise the cache-flush class and a 120 s TTL of multicast answers.
std::vector<std::uint8_t> buildA(std::uint16_t id, std::string_view name,
                                 std::span<const std::uint8_t> question,
                                 const std::array<std::uint8_t, 4>& address, bool legacy,
                                 std::uint16_t questionCount = 1);

}  // namespace ravo::net
