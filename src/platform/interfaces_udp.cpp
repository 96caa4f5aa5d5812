#include "platform/interfaces_udp.hpp"

#include <cstring>

#ifdef _WIN32
// winsock2.h must come before windows.h, which the other headers pull in.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <mswsock.h>
#include <windows.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <cerrno>

#include "platform/last_error.hpp"
#endif

namespace ravo {

#ifdef _WIN32

namespace {

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

std::error_code lastSocketError() {
  return {WSAGetLastError(), std::system_category()};
}

LPFN_WSARECVMSG recvMsgFunction(SOCKET socket) {
  GUID guid = WSAID_WSARECVMSG;
  LPFN_WSARECVMSG function = nullptr;
  DWORD bytes = 0;
  if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &function,
               sizeof function, &bytes, nullptr, nullptr) == SOCKET_ERROR) {
    return nullptr;
  }
  return function;
}

}  // namespace

std::error_code shareUdpPort(NativeSocket) {
  // SO_REUSEADDR alone lets Windows sockets share a UDP port.
  return {};
}

std::error_code reportDestinations(NativeSocket socket) {
  DWORD on = 1;
  if (setsockopt(static_cast<SOCKET>(socket), IPPROTO_IP, IP_PKTINFO,
                 reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR) {
    return lastSocketError();
  }
  return {};
}

void ignoreUnreachableReports(NativeSocket socket) {
  BOOL report = FALSE;
  DWORD bytes = 0;
  WSAIoctl(static_cast<SOCKET>(socket), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0,
           &bytes, nullptr, nullptr);
}

ReceiveStatus receiveDatagram(NativeSocket handle, std::span<std::uint8_t> buffer,
                              ReceivedDatagram& out, std::error_code& error) {
  const SOCKET socket = static_cast<SOCKET>(handle);
  // Looked up once: every IPv4 UDP socket of the process is served by the same provider.
  static const LPFN_WSARECVMSG recvMsg = recvMsgFunction(socket);
  out = ReceivedDatagram{};
  sockaddr_in from{};
  WSABUF data{static_cast<ULONG>(buffer.size()), reinterpret_cast<char*>(buffer.data())};
  char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
  WSAMSG message{};
  message.name = reinterpret_cast<sockaddr*>(&from);
  message.namelen = sizeof from;
  message.lpBuffers = &data;
  message.dwBufferCount = 1;
  message.Control = {sizeof control, control};
  DWORD received = 0;
  int result;
  if (recvMsg) {
    result = recvMsg(socket, &message, &received, nullptr, nullptr);
  } else {
    int fromLength = sizeof from;
    result = recvfrom(socket, data.buf, static_cast<int>(data.len), 0,
                      reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (result != SOCKET_ERROR) received = static_cast<DWORD>(result);
    message.Control.len = 0;
  }
  if (result == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return ReceiveStatus::empty;
    error = lastSocketError();
    return ReceiveStatus::failed;
  }
  if (from.sin_family != AF_INET) {
    error = std::make_error_code(std::errc::address_family_not_supported);
    return ReceiveStatus::failed;
  }
  out.size = received;
  std::memcpy(out.sender.data(), &from.sin_addr, 4);
  out.senderPort = ntohs(from.sin_port);
  if (message.Control.len > 0) {
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header;
         header = WSA_CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
      IN_PKTINFO info;
      std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
      std::memcpy(out.destination.data(), &info.ipi_addr, 4);
      out.hasDestination = true;
    }
  }
  return ReceiveStatus::received;
}

#else

std::error_code shareUdpPort(NativeSocket socket) {
  int on = 1;
  if (setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
    return lastError();
  }
  return {};
}

std::error_code reportDestinations(NativeSocket socket) {
  int on = 1;
  if (setsockopt(static_cast<int>(socket), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
    return lastError();
  }
  return {};
}

void ignoreUnreachableReports(NativeSocket) {
  // Linux reports ICMP errors on an unconnected UDP socket only when IP_RECVERR asks for them.
}

ReceiveStatus receiveDatagram(NativeSocket socket, std::span<std::uint8_t> buffer,
                              ReceivedDatagram& out, std::error_code& error) {
  out = ReceivedDatagram{};
  sockaddr_in from{};
  iovec data{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = recvmsg(static_cast<int>(socket), &message, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReceiveStatus::empty;
    error = lastError();
    return ReceiveStatus::failed;
  }
  // A datagram cut to the buffer is not the one that was sent.
  if (message.msg_flags & MSG_TRUNC) {
    error = std::make_error_code(std::errc::message_size);
    return ReceiveStatus::failed;
  }
  if (from.sin_family != AF_INET) {
    error = std::make_error_code(std::errc::address_family_not_supported);
    return ReceiveStatus::failed;
  }
  out.size = static_cast<std::size_t>(received);
  std::memcpy(out.sender.data(), &from.sin_addr, 4);
  out.senderPort = ntohs(from.sin_port);
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(header), sizeof info);
    std::memcpy(out.destination.data(), &info.ipi_addr, 4);
    out.hasDestination = true;
  }
  return ReceiveStatus::received;
}

#endif

}  // namespace ravo
