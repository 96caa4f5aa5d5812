#include "net/mdns_responder.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <vector>

#include "platform/error_text.hpp"
#include "platform/interfaces_udp.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ravo::net {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using boost::system::error_code;

constexpr std::size_t receiveBufferSize = 9000;
// Datagrams taken in one go before the loop lets other work of the executor run.
constexpr int datagramsPerTurn = 64;

udp::endpoint groupEndpoint() {
  return {asio::ip::address_v4(mdnsGroup), mdnsPort};
}

void sendReply(MdnsSocket& socket, const Reply& reply, const udp::endpoint& sender) {
  error_code ignored;
  if (reply.route == ReplyRoute::group) {
    if (!socket.pacer.allow(std::chrono::steady_clock::now())) return;
    socket.socket.send_to(asio::buffer(reply.bytes), groupEndpoint(), 0, ignored);
  } else {
    socket.socket.send_to(asio::buffer(reply.bytes), sender, 0, ignored);
  }
}

void handleDatagram(MdnsSocket& socket, const ServedSocket& served,
                    std::span<const std::uint8_t> bytes, const ReceivedDatagram& datagram) {
  ReceivedQuery query{bytes, datagram.sender, datagram.senderPort, std::nullopt};
  if (datagram.hasDestination) query.destination = datagram.destination;
  const udp::endpoint sender{asio::ip::address_v4(datagram.sender), datagram.senderPort};
  for (const auto& reply : answerDatagram(served, query)) sendReply(socket, reply, sender);
}

// Binds to port 5353 on all addresses, shared with other responders, and joins the group on
// the entry's interface.
error_code openSocket(udp::socket& socket, const IfIP& entry) {
  error_code ec;
  socket.open(udp::v4(), ec);
  if (!ec) socket.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) ec = shareUdpPort(static_cast<NativeSocket>(socket.native_handle()));
  if (!ec) socket.bind({asio::ip::address_v4::any(), mdnsPort}, ec);
  if (!ec) {
    socket.set_option(asio::ip::multicast::join_group(asio::ip::address_v4(mdnsGroup),
                                                      asio::ip::address_v4(entry.ip)),
                      ec);
  }
  if (!ec) socket.non_blocking(true, ec);
  if (ec) {
    error_code ignored;
    socket.close(ignored);
    return ec;
  }
  error_code ignored;
  // Our own multicasts would only come back as responses to be ignored.
  socket.set_option(asio::ip::multicast::enable_loopback(false), ignored);
  // Without destinations, queries sent to one of our addresses are treated like multicast ones.
  reportDestinations(static_cast<NativeSocket>(socket.native_handle()));
  ignoreUnreachableReports(static_cast<NativeSocket>(socket.native_handle()));
  return {};
}

void logFailure(std::exception_ptr failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    logLine(std::string("mdns: ") + error.what());
  } catch (...) {
    logLine("mdns: unknown failure");
  }
}

}  // namespace

void setMulticastIF(udp::socket& socket, const std::array<std::uint8_t, 4>& address) {
  error_code ignored;
  socket.set_option(asio::ip::multicast::outbound_interface(asio::ip::address_v4(address)),
                    ignored);
}

asio::awaitable<void> mdnsServe(std::shared_ptr<MdnsSocket> socket,
                                std::shared_ptr<const ServedSocket> served) {
  std::vector<std::uint8_t> buffer(receiveBufferSize);
  const auto handle = static_cast<NativeSocket>(socket->socket.native_handle());
  for (;;) {
    auto [waitError] = co_await socket->socket.async_wait(udp::socket::wait_read,
                                                          asio::as_tuple(asio::use_awaitable));
    // Closing the socket is the only way this loop ends.
    if (waitError || !socket->socket.is_open()) co_return;
    // The reactor reports readiness once per arrival, so everything waiting is taken now.
    for (int taken = 1;; ++taken) {
      ReceivedDatagram datagram;
      std::error_code receiveError;
      auto status = receiveDatagram(handle, buffer, datagram, receiveError);
      if (status == ReceiveStatus::empty) break;
      if (status == ReceiveStatus::received) {
        handleDatagram(*socket, *served, std::span(buffer).first(datagram.size), datagram);
      }
      if (taken % datagramsPerTurn == 0) {
        co_await asio::post(asio::use_awaitable);
        if (!socket->socket.is_open()) co_return;
      }
    }
  }
}

asio::awaitable<void> runMDNS(std::string host, MdnsOptions options) {
  auto ex = co_await asio::this_coro::executor;
  const std::string name = asciiLowercase(host) + ".local";
  asio::steady_timer timer(ex);
  for (;;) {
    ServedSocket cycle;
    cycle.name = name;
    cycle.list = options.listAddresses();
    const std::string signature = ipsSignature(cycle.list);

    std::vector<std::shared_ptr<MdnsSocket>> sockets;
    for (const auto& entry : cycle.list) {
      if (entry.idx <= 0 || !entry.multicast) continue;
      auto socket = std::make_shared<MdnsSocket>(ex, MulticastPacer(options.multicastInterval));
      if (auto ec = openSocket(socket->socket, entry)) {
        logLine("mdns " + entry.Name + ": " + errorText(ec));
        continue;
      }
      setMulticastIF(socket->socket, entry.ip);
      auto own = std::make_shared<ServedSocket>(cycle);
      own->entry = entry;
      asio::co_spawn(ex, mdnsServe(socket, own), logFailure);
      sendReply(*socket, {ReplyRoute::group, multicastAnswer(*own, entry.ip)}, {});
      sockets.push_back(std::move(socket));
    }
    logLine("mdns: " + name + " -> " + std::to_string(sockets.size()) + " arayüz");

    do {
      timer.expires_after(options.supervisionPeriod);
      co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    } while (ipsSignature(options.listAddresses()) == signature);

    for (auto& socket : sockets) {
      error_code ignored;
      socket->socket.close(ignored);
    }
  }
}

void startMdns(asio::any_io_executor ex, std::string host, MdnsOptions options) {
  asio::co_spawn(asio::make_strand(ex), runMDNS(std::move(host), options), logFailure);
}

}  // namespace ravo::net
