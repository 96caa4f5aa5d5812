#pragma once
// UDP socket facilities tied to interfaces that the portable socket layer lacks: sharing a port
// with other responders, learning where a datagram was addressed, and quiet receive errors.
#include <array>
#include <cstdint>
#include <span>
#include <system_error>

namespace ravo {

// The system's socket handle (a descriptor on POSIX, a SOCKET on Windows).
using NativeSocket = std::uintptr_t;

// Lets other sockets bind the same UDP port (SO_REUSEPORT where the system has it, so a system
// responder already on the port keeps working). Call before bind.
std::error_code shareUdpPort(NativeSocket socket);

// Asks the system to report each datagram's destination address (IP_PKTINFO).
std::error_code reportDestinations(NativeSocket socket);

// Stops an ICMP port-unreachable for an earlier send from failing later receives (Windows).
void ignoreUnreachableReports(NativeSocket socket);

struct ReceivedDatagram {
  std::size_t size = 0;
  std::array<std::uint8_t, 4> sender{};
  std::uint16_t senderPort = 0;
  bool hasDestination = false;
  std::array<std::uint8_t, 4> destination{};  // the address the sender sent to
};

enum class ReceiveStatus {
  received,
  empty,   // nothing waiting
  failed,  // this datagram is lost (too large, a reported error); others may follow
};

// Takes one waiting IPv4 datagram without blocking.
ReceiveStatus receiveDatagram(NativeSocket socket, std::span<std::uint8_t> buffer,
                              ReceivedDatagram& out, std::error_code& error);

}  // namespace ravo
