// The work the responder does per received datagram, without sockets.
#include <benchmark/benchmark.h>

#include "net/dns_wire.hpp"
#include "net/mdns_answer.hpp"

namespace ravo::net {
namespace {

ServedSocket wifiSocket() {
  ServedSocket s;
  s.name = "ravo.local";
  for (auto [ip, prefix] : {std::pair{std::array<std::uint8_t, 4>{192, 168, 1, 20}, 24},
                            std::pair{std::array<std::uint8_t, 4>{172, 29, 16, 1}, 20}}) {
    IfIP e;
    e.ip = ip;
    e.prefixLength = prefix;
    e.network = {ip[0], ip[1], static_cast<std::uint8_t>(prefix == 24 ? ip[2] : ip[2] & 0xF0), 0};
    e.idx = static_cast<int>(s.list.size()) + 1;
    s.list.push_back(e);
  }
  s.entry = s.list[0];
  return s;
}

std::vector<std::uint8_t> queryFor(std::string_view name, std::uint16_t type) {
  // The 12-byte DNS header: ID 0x1234, no flags, one question and no other records.
  std::vector<std::uint8_t> q = {0x12, 0x34, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  auto encoded = encName(name);
  q.insert(q.end(), encoded.begin(), encoded.end());
  // The high byte of the type is fixed at 0, so only types up to 255 fit; 28 goes out as 0, 28,
  // followed by class 1 (IN).
  q.insert(q.end(), {0, static_cast<std::uint8_t>(type), 0, 1});
  return q;
}

void answer(benchmark::State& state, std::string_view name, std::uint16_t type,
            std::uint16_t port) {
  const ServedSocket socket = wifiSocket();
  const auto bytes = queryFor(name, type);
  for (auto _ : state) {
    auto replies = answerDatagram(socket, {bytes, {192, 168, 1, 7}, port, std::nullopt});
    benchmark::DoNotOptimize(replies);
  }
}

BENCHMARK_CAPTURE(answer, multicastA, "RaVo.local", 1, 5353);
// A source port other than 5353 marks a legacy unicast querier in mDNS.
BENCHMARK_CAPTURE(answer, legacyA, "ravo.local", 1, 40000);
BENCHMARK_CAPTURE(answer, ignoredAAAA, "ravo.local", 28, 5353);
BENCHMARK_CAPTURE(answer, otherName, "printer-on-the-third-floor.local", 1, 5353);

}  // namespace
}  // namespace ravo::net
