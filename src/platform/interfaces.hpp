#pragma once
// The system's network interfaces and their IP addresses, in the system's order.
#include <cstdint>
#include <string>
#include <vector>

namespace ravo {

struct InterfaceAddress {
  // 4 bytes for IPv4, 16 for IPv6; the mask has the same length as the address.
  std::vector<std::uint8_t> address;
  std::vector<std::uint8_t> netmask;
};

struct NetInterface {
  std::string name;  // on Windows the adapter's friendly name ("Wi-Fi", "Ethernet")
  int index = 0;     // the system's interface index (IPv4 index on Windows)
  bool up = false;
  bool loopback = false;
  bool multicast = false;
  std::vector<InterfaceAddress> addresses;
};

// Every interface with its addresses; an empty list when the system cannot list them.
std::vector<NetInterface> listInterfaces();

}  // namespace ravo
