#pragma once
// The LAN address list, listed once and shared. Listing costs a netlink dump and a socket, so it
// happens only when the list may have changed: every supervision period of the mDNS responder
// (which also renews the leaf certificate through it), and when a connection arrives on a local
// address the list does not hold. Readers (the state reply, each TLS handshake) take the cache.
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "net/lan_addresses.hpp"

namespace ravo::net {

class LanList {
 public:
  using Lister = std::function<std::vector<IfIP>()>;

  // Lists once now.
  explicit LanList(Lister lister = localIPs);

  // The cached list. Safe from any thread.
  std::vector<IfIP> current() const;

  // Lists again, keeps the result and returns it.
  std::vector<IfIP> refresh();

  // A connection arrived on `local`, one of this machine's addresses: lists again when it is not
  // loopback and not in the list (a new interface or address since the last listing). At most
  // one such listing a second, so connections on an address that is never listed (link-local)
  // cost nothing more.
  void noteLocalAddress(const boost::asio::ip::address& local);

 private:
  Lister lister_;
  mutable std::mutex mutex_;  // guards list_ and lastOnDemand_
  std::vector<IfIP> list_;
  std::chrono::steady_clock::time_point lastOnDemand_{};
};

}  // namespace ravo::net
