#pragma once
// What the mDNS responder sends for one received datagram, decided without sockets.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/lan_addresses.hpp"

namespace ravo::net {

constexpr std::uint16_t mdnsPort = 5353;
constexpr std::array<std::uint8_t, 4> mdnsGroup{224, 0, 0, 251};

struct ReceivedQuery {
  std::span<const std::uint8_t> bytes;
  std::array<std::uint8_t, 4> sender{};
  std::uint16_t senderPort = 0;
  // The address the datagram was sent to, when the system reports it.
  std::optional<std::array<std::uint8_t, 4>> destination;
};

// One socket's view: its own entry and the whole address list of its cycle.
struct ServedSocket {
  std::string name;  // the responder name, lower case, "host.local"
  IfIP entry;
  std::vector<IfIP> list;
};

enum class ReplyRoute {
  group,   // multicast to 224.0.0.251:5353 from this socket's interface
  sender,  // unicast back to the sender's address and port
};

struct Reply {
  ReplyRoute route = ReplyRoute::group;
  std::vector<std::uint8_t> bytes;
};

// The announcement and multicast reply: ID 0, no question, cache-flush, TTL 120.
std::vector<std::uint8_t> multicastAnswer(const ServedSocket& socket,
                                          const std::array<std::uint8_t, 4>& address);

// The source filter for queries that reach every socket: the socket whose network holds the
// sender answers; a sender of no listed network is answered by the best entry's socket only.
bool answersSender(const ServedSocket& socket, const std::array<std::uint8_t, 4>& sender);

// The replies for one datagram, at most one of each kind however many questions match.
// A query sent to one of the listed addresses reaches a single one of the port-sharing sockets,
// which then answers for the address it was sent to, by unicast only. Unicast replies go only to
// senders inside a listed network, so the responder cannot be used to reflect traffic elsewhere.
std::vector<Reply> answerDatagram(const ServedSocket& socket, const ReceivedQuery& query);

// Lets one socket multicast its record at most once per interval (announcements included).
class MulticastPacer {
 public:
  explicit MulticastPacer(std::chrono::steady_clock::duration interval) : interval_(interval) {}
  // True, and the time recorded, when a multicast may go out at `now`.
  bool allow(std::chrono::steady_clock::time_point now);

 private:
  std::chrono::steady_clock::duration interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace ravo::net
