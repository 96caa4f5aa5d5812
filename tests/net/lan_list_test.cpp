#include "net/lan_list.hpp"

#include <gtest/gtest.h>

namespace ravo::net {
namespace {

IfIP entry(std::array<std::uint8_t, 4> ip) {
  IfIP e;
  e.ip = ip;
  e.IP = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
  return e;
}

struct CountingLister {
  int calls = 0;
  std::vector<IfIP> list{entry({192, 168, 1, 20})};
  LanList::Lister fn() {
    return [this] {
      ++calls;
      return list;
    };
  }
};

TEST(LanList, ReadersTakeTheCacheAndOnlyRefreshLists) {
  CountingLister lister;
  LanList lan(lister.fn());
  EXPECT_EQ(lister.calls, 1);
  lister.list.push_back(entry({10, 0, 0, 5}));
  EXPECT_EQ(lan.current().size(), 1u);
  EXPECT_EQ(lan.refresh().size(), 2u);
  EXPECT_EQ(lan.current().size(), 2u);
  EXPECT_EQ(lister.calls, 2);
}

TEST(LanList, ConnectionsOnUnlistedAddressesListAgainAtMostOnceASecond) {
  const struct {
    const char* local;
    int listings;  // after the first listing
  } cases[] = {
      {"127.0.0.1", 0},     // loopback: never on the LAN list
      {"192.168.1.20", 0},  // already listed
      {"192.168.1.77", 1},  // a new address
  };
  for (const auto& c : cases) {
    CountingLister lister;
    LanList lan(lister.fn());
    lan.noteLocalAddress(boost::asio::ip::make_address(c.local));
    EXPECT_EQ(lister.calls - 1, c.listings) << c.local;
  }

  CountingLister lister;
  LanList lan(lister.fn());
  lister.list.push_back(entry({192, 168, 1, 77}));
  lan.noteLocalAddress(boost::asio::ip::make_address("192.168.1.77"));
  EXPECT_EQ(lan.current().size(), 2u);
  // A link-local address is never listed: the next connection on it within the second is free.
  lan.noteLocalAddress(boost::asio::ip::make_address("169.254.3.4"));
  lan.noteLocalAddress(boost::asio::ip::make_address("169.254.3.4"));
  EXPECT_EQ(lister.calls, 2);
}

}  // namespace
}  // namespace ravo::net
