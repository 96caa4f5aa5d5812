/*
 * Reads names from DNS packets and builds an answer with one address record. readName follows
 * labels and compression pointers with every access checked against the packet's size, and reports
 * where the bytes after the name begin. buildA writes header, question and record in wire order,
 * with numbers in big-endian form, and takes the record's name from encName.
 */
#include "net/dns_wire.hpp"

namespace ravo::net {
namespace {

constexpr int maxCompressionPointers = 20;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putU16(out, static_cast<std::uint16_t>(value >> 16));
  putU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

NameRead readName(std::span<const std::uint8_t> packet, std::size_t offset) {
  NameRead result;
  bool compressed = false;
  int pointers = 0;
  std::size_t position = offset;
  while (position < packet.size()) {
    std::uint8_t length = packet[position];
    if (length == 0) {
      if (!compressed) result.next = position + 1;
      result.ok = true;
      return result;
    }
    if ((length & 0xC0) == 0xC0) {
      if (position + 1 >= packet.size()) break;
      // The caller goes on after the first pointer, wherever the name itself continues, so later
      // jumps leave next alone.
      if (!compressed) result.next = position + 2;
      compressed = true;
      // A loop of pointers would otherwise never end; 19 jumps are plenty for a real name.
      if (++pointers >= maxCompressionPointers) break;
      // The pointer's low 14 bits are an offset from the packet's start: C0 0C gives 12, the first
      // byte after the header.
      position = static_cast<std::size_t>(length & 0x3F) << 8 | packet[position + 1];
      continue;
    }
    if (position + 1 + length > packet.size()) break;
    if (!result.name.empty()) result.name += '.';
    result.name.append(reinterpret_cast<const char*>(&packet[position + 1]), length);
    position += 1 + length;
  }
  // A fresh result drops the labels gathered so far, so a failed read shows no partial name. A
  // name that reaches the packet's end without its zero byte also lands here.
  return NameRead{};
}

// "host.local" becomes 4 "host" 5 "local" 0, 12 bytes in all. An empty name gives the single 0,
// and a trailing dot adds no extra part.
std::vector<std::uint8_t> encName(std::string_view name) {
  std::vector<std::uint8_t> out;
  while (!name.empty()) {
    auto dot = name.find('.');
    auto part = name.substr(0, dot);
    out.push_back(static_cast<std::uint8_t>(part.size()));
    out.insert(out.end(), part.begin(), part.end());
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  out.push_back(0);
  return out;
}

std::vector<std::uint8_t> buildA(std::uint16_t id, std::string_view name,
                                 std::span<const std::uint8_t> question,
                                 const std::array<std::uint8_t, 4>& address, bool legacy,
                                 std::uint16_t questionCount) {
  std::vector<std::uint8_t> out;
  // The 16 covers the encoded name's 2 bytes beyond its dotted length and the record's 14 fixed
  // bytes (2 + 2 + 4 + 2 + 4).
  out.reserve(dnsHeaderSize + question.size() + name.size() + 16);
  putU16(out, id);
  putU16(out, 0x8400);  // response, authoritative
  putU16(out, question.empty() ? 0 : questionCount);
  putU16(out, 1);
  putU16(out, 0);
  putU16(out, 0);
  out.insert(out.end(), question.begin(), question.end());
  auto encoded = encName(name);
  out.insert(out.end(), encoded.begin(), encoded.end());
  putU16(out, dnsTypeA);
  putU16(out, legacy ? 0x0001 : 0x8001);  // IN, with the cache-flush bit for mDNS caches
  putU32(out, legacy ? 10 : 120);
  putU16(out, 4);
  out.insert(out.end(), address.begin(), address.end());
  return out;
}

}  // namespace ravo::net
