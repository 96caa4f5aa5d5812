// One received mDNS datagram from a fuzzer-chosen sender: the replies go back to the sender only
// inside a listed network, are never much larger than the query (no amplification), and are
// well-formed responses carrying the responder's name.
#include "fuzz/fuzz_input.hpp"
#include "net/dns_wire.hpp"
#include "net/mdns_answer.hpp"

using namespace ravo;

namespace {

net::IfIP entry(std::array<std::uint8_t, 4> ip, int prefix, int idx) {
  net::IfIP e;
  e.Name = "eth" + std::to_string(idx);
  e.ip = ip;
  e.prefixLength = prefix;
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  for (int i = 0; i < 4; ++i)
    e.network[i] = ip[i] & static_cast<std::uint8_t>(mask >> (24 - 8 * i));
  e.idx = idx;
  e.multicast = true;
  return e;
}

const net::ServedSocket& served() {
  static const net::ServedSocket socket = [] {
    net::ServedSocket s;
    s.name = "ravo-pc.local";
    s.list = {entry({192, 168, 1, 20}, 24, 2), entry({10, 7, 0, 3}, 16, 3)};
    s.entry = s.list[1];
    return s;
  }();
  return socket;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  net::ReceivedQuery query;
  const auto sender = in.number<std::uint32_t>();
  for (int i = 0; i < 4; ++i) query.sender[i] = static_cast<std::uint8_t>(sender >> (8 * i));
  query.senderPort = in.number<std::uint8_t>() & 1 ? net::mdnsPort : in.number<std::uint16_t>();
  switch (in.number<std::uint8_t>() % 4) {
    case 0:
      break;
    case 1:
      query.destination = served().list[0].ip;
      break;
    case 2:
      query.destination = net::mdnsGroup;
      break;
    default:
      query.destination = served().entry.ip;
      break;
  }
  const std::string_view rest = in.rest();
  query.bytes = std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());

  const auto replies = net::answerDatagram(served(), query);
  fuzz::check(replies.size() <= 2, "at most one reply of each kind");
  bool inNetwork = false;
  for (const auto& e : served().list) inNetwork = inNetwork || net::inNetwork(e, query.sender);
  for (const auto& reply : replies) {
    if (reply.route == net::ReplyRoute::sender)
      fuzz::check(inNetwork, "unicast only to a listed network");
    fuzz::check(reply.bytes.size() <= query.bytes.size() + 64, "reply no larger than the query");
    fuzz::check(reply.bytes.size() > net::dnsHeaderSize && (reply.bytes[2] & 0x80),
                "reply is a response");
    // The answer follows the copied questions; its name is the responder's.
    const std::size_t answer =
        reply.bytes.size() - (served().name.size() + 2) - 14;  // name, type..rdlength, address
    const net::NameRead name = net::readName(reply.bytes, answer);
    fuzz::check(name.ok && name.name == served().name, "answer names the responder", name.name);
  }

  // Names anywhere in the datagram, compression pointers included, read without leaving it.
  for (std::size_t at = 0; at < query.bytes.size() && at < 64; ++at) {
    const net::NameRead name = net::readName(query.bytes, at);
    if (name.ok) fuzz::check(name.next <= query.bytes.size(), "name read stays in the packet");
  }
  return 0;
}
