/*
 * Picks and orders the machine's IPv4 addresses by how likely another device on the local network
 * can reach them. localIPs feeds the interface list and the default route's source address to
 * rankAddresses, which drops unusable entries, scores the rest and sorts them best first.
 * ipsSignature turns such a list into text that can be compared, and inNetwork tests an address
 * against one entry's network.
 */
#include "net/lan_addresses.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "util/text.hpp"

namespace ravo::net {
namespace {

// Matched anywhere in a lower-cased name, so entries here must be lower case; "tun" also catches
// "tun0".
constexpr std::string_view virtualNameFragments[] = {
    "vethernet", "virtualbox", "vmware", "hyper-v", "loopback", "bluetooth", "tailscale",
    "zerotier",  "docker",     "wsl",    "vpn",     "tap",      "tun",       "npcap",
    "pseudo",    "teredo",     "isatap", "radmin",  "hamachi"};

// An IPv4 address in 4 bytes, or in the IPv4-mapped IPv6 form (::ffff:a.b.c.d).
bool isIPv4(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() == 4) return true;
  if (bytes.size() != 16) return false;
  return std::all_of(bytes.begin(), bytes.begin() + 10, [](auto b) { return b == 0; }) &&
         bytes[10] == 0xFF && bytes[11] == 0xFF;
}

// Works for both forms isIPv4 accepts, since the mapped form ends in the IPv4 bytes. The input
// must hold at least 4 bytes.
std::array<std::uint8_t, 4> lastFour(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 4> out{};
  std::copy(bytes.end() - 4, bytes.end(), out.begin());
  return out;
}

int leadingOnes(const std::array<std::uint8_t, 4>& mask) {
  int count = 0;
  for (auto byte : mask) {
    for (int bit = 7; bit >= 0 && (byte >> bit & 1); --bit) ++count;
    if (byte != 0xFF) break;
  }
  return count;
}

std::string dotted(const std::array<std::uint8_t, 4>& ip) {
  std::string text;
  for (std::size_t i = 0; i < ip.size(); ++i) {
    if (i) text += '.';
    text += std::to_string(ip[i]);
  }
  return text;
}

int rangeScore(const std::array<std::uint8_t, 4>& ip) {
  // Must come before the 172.16 to 172.31 test, which also covers this range and would give it
  // only 1.
  if (ip[0] == 172 && ip[1] == 20 && ip[2] == 10) return 4;  // iPhone personal hotspot
  if (ip[0] == 192 && ip[1] == 168) return 2;
  if (ip[0] == 10) return 1;
  if (ip[0] == 172 && ip[1] >= 16 && ip[1] <= 31) return 1;
  return 0;
}

}  // namespace

bool badIfName(std::string_view name) {
  std::string lower = asciiLowercase(name);
  return std::any_of(
      std::begin(virtualNameFragments), std::end(virtualNameFragments),
      [&](std::string_view fragment) { return lower.find(fragment) != std::string::npos; });
}

std::vector<IfIP> rankAddresses(const std::vector<NetInterface>& interfaces,
                                std::string_view routeAddress) {
  std::vector<IfIP> out;
  for (const auto& listed : interfaces) {
    if (!listed.up || listed.loopback) continue;
    const bool virtualName = badIfName(listed.name);
    for (const auto& address : listed.addresses) {
      // The mask must have the address's own form, because lastFour is applied to both.
      if (!isIPv4(address.address) || address.netmask.size() != address.address.size()) continue;
      IfIP entry;
      entry.ip = lastFour(address.address);
      if (entry.ip[0] == 169 && entry.ip[1] == 254) continue;  // link-local
      auto mask = lastFour(address.netmask);
      for (std::size_t i = 0; i < 4; ++i) entry.network[i] = entry.ip[i] & mask[i];
      entry.prefixLength = leadingOnes(mask);
      entry.Name = listed.name;
      entry.IP = dotted(entry.ip);
      entry.idx = listed.index;
      entry.multicast = listed.multicast;
      if (!routeAddress.empty() && entry.IP == routeAddress) entry.scor += 5;
      // The bonuses come to at most 5 + 4 + 1 = 10, so a virtual adapter gains nothing overall at
      // best. A 192.168 address on the default route with multicast gets 5 + 2 + 1 = 8, or -2
      // under such a name.
      if (virtualName) entry.scor -= 10;
      entry.scor += rangeScore(entry.ip);
      if (listed.multicast) entry.scor += 1;
      out.push_back(std::move(entry));
    }
  }
  // Stable, so addresses with equal scores keep the order in which the system listed them.
  std::stable_sort(out.begin(), out.end(),
                   [](const IfIP& a, const IfIP& b) { return a.scor > b.scor; });
  return out;
}

// Returns "" when any step fails, for instance without a route; rankAddresses then gives no
// address the route bonus.
std::string defaultRouteAddress() {
  namespace asio = boost::asio;
  // Connecting a UDP socket sends nothing: the system only picks the source address its routing
  // table would use towards this documentation address (discard port).
  asio::io_context io;
  asio::ip::udp::socket probe(io);
  boost::system::error_code ec;
  probe.open(asio::ip::udp::v4(), ec);
  if (ec) return {};
  probe.connect({asio::ip::address_v4({192, 0, 2, 1}), 9}, ec);
  if (ec) return {};
  auto local = probe.local_endpoint(ec);
  if (ec) return {};
  return local.address().to_string();
}

std::vector<IfIP> localIPs() {
  return rankAddresses(listInterfaces(), defaultRouteAddress());
}

std::string ipsSignature(const std::vector<IfIP>& list) {
  std::string signature;
  for (const auto& entry : list) {
    signature += entry.IP;
    signature += '/';
    signature += dotted(entry.network);
    signature += '/';
    signature += std::to_string(entry.prefixLength);
    signature += ';';
  }
  return signature;
}

bool inNetwork(const IfIP& entry, const std::array<std::uint8_t, 4>& address) {
  int remaining = entry.prefixLength;
  for (std::size_t i = 0; i < 4 && remaining > 0; ++i) {
    int bits = remaining >= 8 ? 8 : remaining;
    // The shift leaves the top bits of the low byte set: for a 20-bit prefix the third byte has
    // bits = 4, and 0xFF00 >> 4 = 0x0FF0 is cut to 0xF0. A prefix of 0 skips the loop and matches
    // every address.
    auto mask = static_cast<std::uint8_t>(0xFF00u >> bits);
    if ((address[i] & mask) != (entry.network[i] & mask)) return false;
    remaining -= bits;
  }
  return true;
}

}  // namespace ravo::net
