#pragma once
// The PC's usable IPv4 addresses, best first.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interfaces.hpp"

namespace ravo::net {

struct IfIP {
  std::string Name;  // the interface's name as the system gives it
  std::string IP;    // dotted-decimal
  std::array<std::uint8_t, 4> ip{};
  std::array<std::uint8_t, 4> network{};  // address with the host bits cleared
  int prefixLength = 0;
  int idx = 0;   // the system's interface index
  int scor = 0;  // higher is better
  bool multicast = false;
};

// True when the lower-cased name contains a fragment of a virtual or unreachable adapter.
bool badIfName(std::string_view name);

// Computed afresh at every call; an empty list when the system lists nothing usable.
std::vector<IfIP> localIPs();

// "address/network/prefix;" for each entry in list order.
std::string ipsSignature(const std::vector<IfIP>& list);

// The scoring and ordering behind localIPs, for a given interface listing and the address of
// the default route ("" when there is none).
std::vector<IfIP> rankAddresses(const std::vector<NetInterface>& interfaces,
                                std::string_view routeAddress);

// The local address the system would send from towards the wider network; "" without a route.
std::string defaultRouteAddress();

// True when `address` lies inside the entry's network.
bool inNetwork(const IfIP& entry, const std::array<std::uint8_t, 4>& address);

}  // namespace ravo::net
