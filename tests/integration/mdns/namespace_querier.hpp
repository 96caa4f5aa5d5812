#pragma once
// Queriers for the mDNS namespace test: shell commands, sockets created inside a network
// namespace, and the few DNS messages the test sends.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/dns_wire.hpp"
#include "net/mdns_answer.hpp"

namespace ravo::net::netns {

using Bytes = std::vector<std::uint8_t>;
using Address = std::array<std::uint8_t, 4>;

constexpr int answerTimeoutMs = 5000;

inline int run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

inline std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
    pclose(pipe);
  }
  return text;
}

inline sockaddr_in socketAddress(const Address& address, std::uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  std::memcpy(&out.sin_addr, address.data(), 4);
  return out;
}

// Runs `work` on a thread that has entered the namespace; what it creates stays there.
template <typename Work>
inline void inNamespace(const std::string& name, Work work) {
  std::thread([&] {
    int handle = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0 && setns(handle, CLONE_NEWNET) == 0) work();
    if (handle >= 0) close(handle);
  }).join();
}

inline Bytes question(std::string_view name, std::uint16_t type, bool unicastResponse = false) {
  Bytes q = encName(name);
  q.insert(q.end(), {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                     static_cast<std::uint8_t>(unicastResponse ? 0x80 : 0), 1});
  return q;
}

inline Bytes query(std::uint16_t id, const Bytes& asked) {
  // Reserved up front: growing a 12-byte vector by insert trips g++ 12's -Warray-bounds at -O3.
  Bytes q;
  q.reserve(12 + asked.size());
  q.insert(q.end(), {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0, 0, 1,
                     0, 0, 0, 0, 0, 0});
  q.insert(q.end(), asked.begin(), asked.end());
  return q;
}

inline Bytes multicastAnswerFor(const Address& address) {
  return buildA(0, "ravo.local", {}, address, false);
}

struct Packet {
  Bytes bytes;
  Address source{};
  Address destination{};
  bool toGroup() const { return destination == mdnsGroup; }
};

class Querier {
 public:
  // A UDP socket in namespace `ns` bound to `bindTo:port`, joined to the group on `joinOn`.
  Querier(const std::string& ns, Address bindTo, std::uint16_t port,
          std::optional<Address> joinOn = std::nullopt) {
    inNamespace(ns, [&] { fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    if (fd_ < 0) return;
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Our own queries are not to come back to the namespace's other queriers.
    unsigned char loop = 0;
    setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    auto local = socketAddress(bindTo, port);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    if (joinOn) {
      ip_mreq membership{};
      std::memcpy(&membership.imr_multiaddr, mdnsGroup.data(), 4);
      std::memcpy(&membership.imr_interface, joinOn->data(), 4);
      if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        return;
      }
      setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &membership.imr_interface, sizeof(in_addr));
    }
    ready_ = true;
  }
  ~Querier() {
    if (fd_ >= 0) close(fd_);
  }
  Querier(const Querier&) = delete;
  Querier& operator=(const Querier&) = delete;

  bool ready() const { return ready_; }

  void send(const Bytes& bytes, const Address& to, std::uint16_t port = mdnsPort) const {
    auto target = socketAddress(to, port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  }

  // The next datagram, or nothing after `timeoutMs` (0: only what is already waiting).
  std::optional<Packet> receive(int timeoutMs = answerTimeoutMs) const {
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0) return std::nullopt;
    Packet packet;
    packet.bytes.resize(9000);
    sockaddr_in from{};
    iovec data{packet.bytes.data(), packet.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t size = recvmsg(fd_, &message, MSG_DONTWAIT);
    if (size < 0) return std::nullopt;
    packet.bytes.resize(static_cast<std::size_t>(size));
    std::memcpy(packet.source.data(), &from.sin_addr, 4);
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
      if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(h), sizeof info);
        std::memcpy(packet.destination.data(), &info.ipi_addr, 4);
      }
    }
    return packet;
  }

  // Waits for the next datagram that carries `bytes`, skipping others.
  std::optional<Packet> receiveCarrying(const Bytes& bytes) const {
    for (int i = 0; i < 20; ++i) {
      auto packet = receive();
      if (!packet || packet->bytes == bytes) return packet;
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
  bool ready_ = false;
};

// Deletes its namespaces when it goes out of scope, whatever the test's outcome.
class NamespaceSet {
 public:
  ~NamespaceSet() {
    for (const auto& name : names_) run("ip netns del " + name);
  }
  bool add(const std::string& name) {
    if (run("ip netns add " + name) != 0) return false;
    names_.push_back(name);
    return true;
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace ravo::net::netns
