#include "net/lan_list.hpp"

#include <algorithm>

namespace ravo::net {
namespace {

constexpr auto kOnDemandSpacing = std::chrono::seconds(1);

}  // namespace

LanList::LanList(Lister lister) : lister_(std::move(lister)), list_(lister_()) {}

std::vector<IfIP> LanList::current() const {
  std::lock_guard lock(mutex_);
  return list_;
}

std::vector<IfIP> LanList::refresh() {
  std::vector<IfIP> fresh = lister_();
  std::lock_guard lock(mutex_);
  list_ = fresh;
  return fresh;
}

void LanList::noteLocalAddress(const boost::asio::ip::address& local) {
  if (!local.is_v4() || local.is_loopback()) return;
  const auto bytes = local.to_v4().to_bytes();
  {
    std::lock_guard lock(mutex_);
    if (std::any_of(list_.begin(), list_.end(), [&](const IfIP& e) { return e.ip == bytes; }))
      return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastOnDemand_ < kOnDemandSpacing) return;
    lastOnDemand_ = now;
  }
  refresh();
}

}  // namespace ravo::net
