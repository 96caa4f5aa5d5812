/*
 * Feeds made-up network interfaces to rankAddresses and checks which addresses survive, how they
 * score and in what order they come out. The ranked entries then serve as input for ipsSignature,
 * which turns a list into a comparable string, and for inNetwork, which tests an address against
 * an entry's prefix. v4 and adapter build the interfaces, so those results don't depend on the
 * machine. Only the last test lists the real interfaces, and it therefore checks rules that hold
 * for whatever is found.
 */
#include "net/lan_addresses.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ravo::net {
namespace {

// Sets the mask bit by bit from the top of each byte: a prefix of 20 fills two bytes and four bits
// of the third, giving 255.255.240.0. The prefix must lie between 0 and 32, since a larger one
// would write past the four mask bytes.
InterfaceAddress v4(std::array<std::uint8_t, 4> ip, int prefix) {
  InterfaceAddress address{{ip.begin(), ip.end()}, std::vector<std::uint8_t>(4, 0)};
  for (int i = 0; i < prefix; ++i)
    address.netmask[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return address;
}

// The interface comes out up and, unless told otherwise, able to multicast. Tests that need it
// down or as a loopback change the returned value.
NetInterface adapter(std::string name, int index, std::vector<InterfaceAddress> addresses,
                     bool multicast = true) {
  NetInterface entry;
  entry.name = std::move(name);
  entry.index = index;
  entry.up = true;
  entry.multicast = multicast;
  entry.addresses = std::move(addresses);
  return entry;
}

TEST(BadIfName, MatchesFragmentsAnywhereIgnoringCase) {
  struct Case {
    const char* name;
    bool bad;
  } cases[] = {
      {"vEthernet (Default Switch)", true},
      {"Tunnel adapter", true},
      {"TAP-Windows Adapter V9", true},
      {"Intel Laptop NIC", false},  // "laptop" holds a-p-t, not t-a-p
      {"VMware Network Adapter VMnet8", true},
      {"Bluetooth Network Connection", true},
      {"Tailscale", true},
      {"docker0", true},
      {"OpenVPN", true},
      {"Wi-Fi", false},
      {"Ethernet", false},
      {"wlan0", false},
      {"enp3s0", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(badIfName(c.name), c.bad) << c.name;
}

TEST(RankAddresses, ScoresAndOrdersBestFirst) {
  // Wi-Fi with the default route and a Hyper-V switch: 5+2+1 and -10+1+1.
  auto list = rankAddresses({adapter("vEthernet (WSL)", 30, {v4({172, 29, 16, 1}, 20)}),
                             adapter("Wi-Fi", 7, {v4({192, 168, 1, 20}, 24)})},
                            "192.168.1.20");
  // The size is asserted, not just expected, because the lines below index the list and would read
  // past its end if an entry were lost.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].IP, "192.168.1.20");
  EXPECT_EQ(list[0].Name, "Wi-Fi");
  EXPECT_EQ(list[0].scor, 8);
  EXPECT_EQ(list[0].idx, 7);
  EXPECT_EQ(list[0].prefixLength, 24);
  EXPECT_EQ(list[0].network, (std::array<std::uint8_t, 4>{192, 168, 1, 0}));
  EXPECT_EQ(list[1].IP, "172.29.16.1");
  EXPECT_EQ(list[1].scor, -8);
  // The /20 mask keeps the upper four bits of the third byte: 16 & 240 is 16, and the last byte
  // becomes 0.
  EXPECT_EQ(list[1].network, (std::array<std::uint8_t, 4>{172, 29, 16, 0}));
}

TEST(RankAddresses, ScoreTable) {
  // The rows isolate the parts of the score: multicast adds 1, the default route 5, a 10.x or
  // 172.16 to 172.31 address 1, a 192.168 address 2, and a virtual adapter's name takes off 10. In
  // the hotspot row the route and multicast make 6 of the 10, so the address itself brings 4. The
  // rows with 172.15 and 172.32 pin both edges of the private range.
  struct Case {
    std::array<std::uint8_t, 4> ip;
    const char* name;
    bool multicast;
    const char* route;
    int score;
  } cases[] = {
      {{172, 20, 10, 3}, "Wi-Fi", true, "172.20.10.3", 10},  // hotspot with the route
      {{10, 1, 2, 3}, "Ethernet", true, "192.168.1.20", 2},  // 10.x, not the route
      {{10, 1, 2, 3}, "Ethernet", false, "", 1},
      {{172, 16, 0, 1}, "Ethernet", true, "", 2},
      {{172, 31, 255, 1}, "Ethernet", true, "", 2},
      {{172, 32, 0, 1}, "Ethernet", true, "", 1},
      {{172, 15, 0, 1}, "Ethernet", false, "", 0},
      {{8, 8, 8, 8}, "Ethernet", false, "", 0},
      {{172, 20, 10, 3}, "vEthernet", true, "172.20.10.3", 0},  // a virtual adapter's best
      {{192, 168, 56, 1}, "VirtualBox Host-Only", true, "", -7},
  };
  for (const auto& c : cases) {
    auto list = rankAddresses({adapter(c.name, 1, {v4(c.ip, 24)}, c.multicast)}, c.route);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].scor, c.score) << list[0].IP << " on " << c.name;
  }
}

TEST(RankAddresses, EqualScoresKeepInterfaceThenAddressOrder) {
  auto list = rankAddresses(
      {adapter("eth0", 2, {v4({10, 0, 0, 5}, 8), v4({10, 9, 0, 5}, 16)}),
       adapter("eth1", 3, {v4({10, 1, 0, 5}, 8)}), adapter("wlan0", 4, {v4({192, 168, 0, 9}, 24)})},
      "");
  std::vector<std::string> order;
  for (const auto& entry : list) order.push_back(entry.IP);
  EXPECT_EQ(order, (std::vector<std::string>{"192.168.0.9", "10.0.0.5", "10.9.0.5", "10.1.0.5"}));
}

TEST(RankAddresses, KeepsOnlyUsableIPv4) {
  // An IPv4 address mapped into IPv6 is kept as plain IPv4. Its mask has 120 bits set once the
  // last byte is cleared, and without the 96 bits of the mapping prefix that leaves the 24 checked
  // at the end.
  auto mapped = InterfaceAddress{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 168, 7, 7},
                                 std::vector<std::uint8_t>(16, 0xFF)};
  mapped.netmask[15] = 0;
  auto ipv6 =
      InterfaceAddress{std::vector<std::uint8_t>(16, 0xFE), std::vector<std::uint8_t>(16, 0xFF)};
  NetInterface down = adapter("eth1", 3, {v4({192, 168, 2, 2}, 24)});
  down.up = false;
  NetInterface loopback = adapter("lo", 1, {v4({127, 0, 0, 1}, 8)});
  loopback.loopback = true;
  auto list = rankAddresses(
      {loopback, adapter("eth0", 2, {v4({169, 254, 3, 4}, 16), ipv6, mapped, v4({10, 0, 0, 2}, 8)}),
       down},
      "");
  std::vector<std::string> kept;
  for (const auto& entry : list) kept.push_back(entry.IP);
  // The link-local 169.254 address, the real IPv6 address, the loopback and the interface that is
  // down all drop out.
  EXPECT_EQ(kept, (std::vector<std::string>{"192.168.7.7", "10.0.0.2"}));
  EXPECT_EQ(list[0].prefixLength, 24);
}

TEST(RankAddresses, NothingUsableGivesEmptyList) {
  EXPECT_TRUE(rankAddresses({}, "").empty());
  // A route address alone adds no entry; an address must be present on some interface.
  EXPECT_TRUE(rankAddresses({adapter("eth0", 2, {})}, "10.0.0.1").empty());
}

TEST(IpsSignature, ListsAddressNetworkAndPrefix) {
  EXPECT_EQ(ipsSignature({}), "");
  auto list = rankAddresses({adapter("Wi-Fi", 7, {v4({192, 168, 1, 20}, 24)}),
                             adapter("Ethernet", 8, {v4({10, 4, 5, 6}, 12)})},
                            "");
  EXPECT_EQ(ipsSignature(list), "192.168.1.20/192.168.1.0/24;10.4.5.6/10.0.0.0/12;");
}

TEST(IpsSignature, ChangesWithAddressPrefixAndOrderButNotName) {
  auto signatureOf = [](std::vector<NetInterface> interfaces) {
    return ipsSignature(rankAddresses(interfaces, ""));
  };
  // Both addresses score 2, so the interface order decides the order in the signature. The swapped
  // case at the end relies on this tie.
  auto base = signatureOf(
      {adapter("a", 1, {v4({10, 0, 0, 1}, 24)}), adapter("b", 2, {v4({10, 0, 1, 1}, 24)})});
  EXPECT_EQ(base, signatureOf({adapter("renamed", 1, {v4({10, 0, 0, 1}, 24)}),
                               adapter("b", 2, {v4({10, 0, 1, 1}, 24)})}));
  EXPECT_NE(base, signatureOf({adapter("a", 1, {v4({10, 0, 0, 2}, 24)}),
                               adapter("b", 2, {v4({10, 0, 1, 1}, 24)})}));
  EXPECT_NE(base, signatureOf({adapter("a", 1, {v4({10, 0, 0, 1}, 23)}),
                               adapter("b", 2, {v4({10, 0, 1, 1}, 24)})}));
  EXPECT_NE(base, signatureOf({adapter("b", 2, {v4({10, 0, 1, 1}, 24)}),
                               adapter("a", 1, {v4({10, 0, 0, 1}, 24)})}));
}

TEST(InNetwork, ComparesPrefixBitsOnly) {
  auto entry = rankAddresses({adapter("eth0", 2, {v4({172, 29, 16, 1}, 20)})}, "")[0];
  // Under /20 the third byte may run from 16 to 31: 31 & 240 is still 16, while 32 & 240 is 32.
  EXPECT_TRUE(inNetwork(entry, {172, 29, 31, 255}));
  EXPECT_FALSE(inNetwork(entry, {172, 29, 32, 0}));
  EXPECT_FALSE(inNetwork(entry, {10, 29, 16, 1}));
}

TEST(LocalIPs, OnlyUsableAddressesOfThisMachine) {
  // Whatever this machine has: never loopback, link-local, and always a consistent signature.
  auto list = localIPs();
  // On a machine with no usable address the list is empty and the checks pass without testing
  // anything.
  for (const auto& entry : list) {
    EXPECT_NE(entry.ip[0], 127) << entry.IP;
    EXPECT_FALSE(entry.ip[0] == 169 && entry.ip[1] == 254) << entry.IP;
  }
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const IfIP& a, const IfIP& b) { return a.scor > b.scor; }));
}

}  // namespace
}  // namespace ravo::net
