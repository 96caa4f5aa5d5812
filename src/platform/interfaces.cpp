#include "platform/interfaces.hpp"

#include <cstring>

#ifdef _WIN32
// winsock2.h must come before windows.h, which the other headers pull in.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include "platform/system_library.hpp"
#include "platform/wide_text.hpp"
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace ravo {
namespace {

// The address bytes of an IPv4 or IPv6 socket address; other families give nothing.
std::vector<std::uint8_t> socketAddressBytes(const sockaddr* address) {
  if (!address) return {};
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4->sin_addr);
    return {bytes, bytes + 4};
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v6->sin6_addr);
    return {bytes, bytes + 16};
  }
  return {};
}

#ifdef _WIN32

std::vector<std::uint8_t> maskOfPrefix(unsigned prefixLength, std::size_t byteCount) {
  std::vector<std::uint8_t> mask(byteCount, 0);
  for (std::size_t i = 0; i < byteCount && prefixLength > 0; ++i) {
    unsigned bits = prefixLength >= 8 ? 8 : prefixLength;
    mask[i] = static_cast<std::uint8_t>(0xFF00u >> bits);
    prefixLength -= bits;
  }
  return mask;
}

}  // namespace

std::vector<NetInterface> listInterfaces() {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The adapter set can grow between the sizing call and the real one; retry a few times.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = RAVO_WINAPI(iphlpapi, GetAdaptersAddresses)(
        AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return {};

  std::vector<NetInterface> out;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    NetInterface entry;
    entry.name = adapter->FriendlyName ? utf8FromWide(adapter->FriendlyName) : "";
    entry.index = static_cast<int>(adapter->IfIndex ? adapter->IfIndex : adapter->Ipv6IfIndex);
    entry.up = adapter->OperStatus == IfOperStatusUp;
    entry.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    entry.multicast = (adapter->Flags & IP_ADAPTER_NO_MULTICAST) == 0;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      InterfaceAddress address;
      address.address = socketAddressBytes(unicast->Address.lpSockaddr);
      if (address.address.empty()) continue;
      address.netmask = maskOfPrefix(unicast->OnLinkPrefixLength, address.address.size());
      entry.addresses.push_back(std::move(address));
    }
    out.push_back(std::move(entry));
  }
  return out;
}

#else

// Linux names an address with a label ("eth0:1") after its label; the index belongs to the
// device the label is attached to.
int indexOfName(const std::string& name) {
  if (unsigned index = if_nametoindex(name.c_str())) return static_cast<int>(index);
  auto colon = name.find(':');
  if (colon == std::string::npos) return 0;
  return static_cast<int>(if_nametoindex(name.substr(0, colon).c_str()));
}

}  // namespace

std::vector<NetInterface> listInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<NetInterface> out;
  // getifaddrs gives one record per (interface, address); records of one interface are gathered
  // under its first appearance, which keeps the system's interface order.
  for (ifaddrs* record = list; record; record = record->ifa_next) {
    if (!record->ifa_name) continue;
    NetInterface* entry = nullptr;
    for (auto& known : out) {
      if (known.name == record->ifa_name) entry = &known;
    }
    if (!entry) {
      entry = &out.emplace_back();
      entry->name = record->ifa_name;
      entry->index = indexOfName(entry->name);
      entry->up = (record->ifa_flags & IFF_UP) != 0;
      entry->loopback = (record->ifa_flags & IFF_LOOPBACK) != 0;
      entry->multicast = (record->ifa_flags & IFF_MULTICAST) != 0;
    }
    InterfaceAddress address;
    address.address = socketAddressBytes(record->ifa_addr);
    address.netmask = socketAddressBytes(record->ifa_netmask);
    if (address.address.empty() || address.netmask.size() != address.address.size()) continue;
    entry->addresses.push_back(std::move(address));
  }
  freeifaddrs(list);
  return out;
}

#endif

}  // namespace ravo
