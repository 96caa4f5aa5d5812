#pragma once
// Answers IPv4 address queries for "<host>.local" by multicast DNS on every multicast-capable
// LAN address, each interface with its own address.
#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/mdns_answer.hpp"

namespace ravo::net {

struct MdnsOptions {
  // How often the address list is compared with the one the sockets were opened for.
  std::chrono::milliseconds supervisionPeriod{15000};
  // The least time between two multicasts of one socket's record.
  std::chrono::milliseconds multicastInterval{1000};
  // Lists the LAN addresses, once at start and once every supervision period.
  std::function<std::vector<IfIP>()> listAddresses = localIPs;
};

// Starts the responder on its own strand of `ex`; it runs for the life of the executor.
void startMdns(boost::asio::any_io_executor ex, std::string host, MdnsOptions options = {});

// The supervising loop: opens the sockets for the current address list, announces, and
// re-creates them whenever the list's signature changes.
boost::asio::awaitable<void> runMDNS(std::string host, MdnsOptions options);

struct MdnsSocket {
  explicit MdnsSocket(boost::asio::any_io_executor ex, MulticastPacer pacer)
      : socket(std::move(ex)), pacer(pacer) {}
  boost::asio::ip::udp::socket socket;
  MulticastPacer pacer;
};

// The receive loop of one socket; it ends when the socket is closed.
boost::asio::awaitable<void> mdnsServe(std::shared_ptr<MdnsSocket> socket,
                                       std::shared_ptr<const ServedSocket> served);

// Sets the interface outgoing multicast leaves by; a failure is ignored.
void setMulticastIF(boost::asio::ip::udp::socket& socket,
                    const std::array<std::uint8_t, 4>& address);

}  // namespace ravo::net
