#include "net/mdns_responder.hpp"

// The responder against real queriers: three network namespaces the test creates, the
// responder in one of them with two interfaces on two subnets, one querier namespace on each.
//
//   A: qa 10.213.1.2/24 (and 10.213.9.2/24, a network the PC does not have)
//        |
//   R: ra 10.213.1.1/24, rb 10.213.2.1/24     (responder, "ravo.local")
//        |
//   B: qb 10.213.2.2/24
//
// Silence is shown by fences, not by waiting: the responder handles one socket's datagrams in
// order and replies travel one link in order, so once the reply to a later query has arrived,
// any reply to an earlier one would have arrived before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "namespace_querier.hpp"
#include "support/shell_quote.hpp"
#include "util/log.hpp"

namespace ravo::net {
namespace {

using namespace ravo::net::netns;

constexpr Address responderA{10, 213, 1, 1};
constexpr Address responderB{10, 213, 2, 1};
constexpr Address querierA{10, 213, 1, 2};
constexpr Address querierB{10, 213, 2, 2};
constexpr Address strangerA{10, 213, 9, 2};

const std::string namespacePrefix = "ravo-mdns-";
constexpr const char* kNoNamespaces =
    "cannot make network namespaces (ip netns add): run the tests as root or through "
    "scripts/in-user-namespace.sh";

class MdnsNamespaces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    removeStaleNamespaces();
    const std::string tag = namespacePrefix + std::to_string(getpid());
    responderNs = tag + "-r";
    querierNsA = tag + "-a";
    querierNsB = tag + "-b";
    if (run("ip netns add " + responderNs) != 0) {
      setupFailure = kNoNamespaces;
      return;
    }
    created = true;
    const std::string r = "ip -n " + responderNs + " ";
    const std::string a = "ip -n " + querierNsA + " ";
    const std::string b = "ip -n " + querierNsB + " ";
    // A querier namespace sends multicast only with a route for it; the responder gets none, so
    // its answers leave by the interface each socket names.
    const std::vector<std::string> setup = {
        "ip netns add " + querierNsA,
        "ip netns add " + querierNsB,
        "ip link add ra netns " + responderNs + " type veth peer name qa netns " + querierNsA,
        "ip link add rb netns " + responderNs + " type veth peer name qb netns " + querierNsB,
        r + "link set lo up",
        r + "addr add 10.213.1.1/24 dev ra",
        r + "addr add 10.213.2.1/24 dev rb",
        r + "link set ra up",
        r + "link set rb up",
        // The stranger's network is reachable, so only the responder's rule keeps it unanswered.
        r + "route add 10.213.9.0/24 dev ra",
        a + "link set lo up",
        a + "addr add 10.213.1.2/24 dev qa",
        a + "addr add 10.213.9.2/24 dev qa",
        a + "link set qa up",
        a + "route add 224.0.0.0/4 dev qa",
        b + "link set lo up",
        b + "addr add 10.213.2.2/24 dev qb",
        b + "link set qb up",
        b + "route add 224.0.0.0/4 dev qb",
    };
    for (const auto& command : setup) {
      if (run(command) != 0) {
        setupFailure = "namespace set-up failed: " + command;
        return;
      }
    }
    listenerA = new Querier(querierNsA, {0, 0, 0, 0}, mdnsPort, querierA);
    listenerB = new Querier(querierNsB, {0, 0, 0, 0}, mdnsPort, querierB);
    if (!listenerA->ready() || !listenerB->ready()) {
      setupFailure = "querier sockets could not join the group";
      return;
    }
    startResponder();
    announcementA = listenerA->receiveCarrying(multicastAnswerFor(responderA));
    announcementB = listenerB->receiveCarrying(multicastAnswerFor(responderB));
  }

  static void TearDownTestSuite() {
    if (io) io->stop();
    if (responderThread.joinable()) responderThread.join();
    delete io;
    io = nullptr;
    delete listenerA;
    delete listenerB;
    listenerA = listenerB = nullptr;
    if (created) {
      for (const auto& ns : {responderNs, querierNsA, querierNsB}) run("ip netns del " + ns);
    }
  }

  void SetUp() override {
    if (!setupFailure.empty()) FAIL() << setupFailure;
  }

  static void startResponder() {
    io = new boost::asio::io_context;
    MdnsOptions options;
    options.supervisionPeriod = std::chrono::milliseconds(200);
    options.multicastInterval = std::chrono::milliseconds(0);  // queries follow each other
    startMdns(io->get_executor(), "RaVo", options);
    responderThread = std::thread([] {
      inNamespace(responderNs, [] {
        auto work = boost::asio::make_work_guard(*io);
        io->run();
      });
    });
  }

  // Namespaces left by a test process that was killed.
  static void removeStaleNamespaces() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/var/run/netns", ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(namespacePrefix, 0) != 0) continue;
      auto pid = std::atoi(name.c_str() + namespacePrefix.size());
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) run("ip netns del " + name);
    }
  }

  static std::string responderIp() { return "ip -n " + responderNs + " "; }

  static inline std::string responderNs, querierNsA, querierNsB, setupFailure;
  static inline bool created = false;
  static inline Querier* listenerA = nullptr;
  static inline Querier* listenerB = nullptr;
  static inline boost::asio::io_context* io = nullptr;
  static inline std::thread responderThread;
  static inline std::optional<Packet> announcementA, announcementB;
};

TEST_F(MdnsNamespaces, AnnouncesOncePerInterfaceFromThatInterface) {
  ASSERT_TRUE(announcementA) << "no announcement on the first subnet";
  ASSERT_TRUE(announcementB) << "no announcement on the second subnet";
  EXPECT_EQ(announcementA->source, responderA);
  EXPECT_TRUE(announcementA->toGroup());
  EXPECT_EQ(announcementA->bytes.size(), 38u);
  EXPECT_EQ(announcementB->source, responderB);
}

TEST_F(MdnsNamespaces, OnlyTheSocketOfTheQueriersSubnetAnswers) {
  // A asks; the socket of the other subnet sees the query too and must stay silent.
  listenerA->send(query(0, question("RaVo.LOCAL", dnsTypeA)), mdnsGroup);
  auto answerA = listenerA->receive();
  ASSERT_TRUE(answerA);
  EXPECT_TRUE(answerA->toGroup());
  EXPECT_EQ(answerA->source, responderA);
  EXPECT_EQ(answerA->bytes, multicastAnswerFor(responderA));

  // B asks with the unicast-response bit: its multicast answer and then the unicast copy, with
  // nothing before them (an answer to A's query by B's socket would come first).
  listenerB->send(query(0, question("ravo.local", dnsTypeA, true)), mdnsGroup);
  auto first = listenerB->receive();
  auto second = listenerB->receive();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->toGroup());
  EXPECT_EQ(first->bytes, multicastAnswerFor(responderB));
  EXPECT_EQ(second->destination, querierB);
  EXPECT_EQ(second->source, responderB);
  EXPECT_EQ(second->bytes, multicastAnswerFor(responderB));

  // And A's socket ignored B's query: A's next answer is to its own.
  listenerA->send(query(0, question("ravo.local", dnsTypeAny, true)), mdnsGroup);
  first = listenerA->receive();
  second = listenerA->receive();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->toGroup());
  EXPECT_EQ(second->destination, querierA);
  EXPECT_EQ(second->bytes, multicastAnswerFor(responderA));
}

TEST_F(MdnsNamespaces, NoAnswerForOtherTypesOrNames) {
  listenerA->send(query(0, question("ravo.local", 28)), mdnsGroup);
  listenerA->send(query(0, question("other.local", dnsTypeA)), mdnsGroup);
  listenerA->send(query(0, question("ravo.local", dnsTypeA)), mdnsGroup);
  auto answer = listenerA->receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes, multicastAnswerFor(responderA));
  EXPECT_FALSE(listenerA->receive(0));

  Querier legacy(querierNsA, {0, 0, 0, 0}, 0);
  legacy.send(query(1, question("ravo.local", 28)), responderA);
  legacy.send(query(2, question("ravo.local", dnsTypeA)), responderA);
  answer = legacy.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes[1], 2);
}

TEST_F(MdnsNamespaces, LegacyQuerySentToTheGroupGetsAUnicastAnswer) {
  Querier legacy(querierNsB, {0, 0, 0, 0}, 0);
  ASSERT_TRUE(legacy.ready());
  const Bytes asked = question("ravo.local", dnsTypeA);
  legacy.send(query(0x1234, asked), mdnsGroup);
  auto answer = legacy.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->source, responderB);
  EXPECT_EQ(answer->bytes, buildA(0x1234, "ravo.local", asked, responderB, true));
}

TEST_F(MdnsNamespaces, QueriesSentToAnAddressAreAnsweredOnceForThatAddress) {
  // The system hands each of these to one of the responder's port-sharing sockets, chosen by
  // the sender's port; every one must be answered, once, with the address it was sent to.
  const Bytes asked = question("ravo.local", dnsTypeA);
  std::vector<std::unique_ptr<Querier>> queriers;
  for (std::uint16_t i = 0; i < 16; ++i) {
    auto& querier =
        queriers.emplace_back(std::make_unique<Querier>(querierNsA, Address{0, 0, 0, 0}, 0));
    ASSERT_TRUE(querier->ready());
    querier->send(query(0x2000 + i, asked), responderA);
  }
  for (std::uint16_t i = 0; i < 16; ++i) {
    auto answer = queriers[i]->receive();
    ASSERT_TRUE(answer) << "query " << i << " unanswered";
    EXPECT_EQ(answer->source, responderA);
    EXPECT_EQ(answer->bytes, buildA(0x2000 + i, "ravo.local", asked, responderA, true));
  }
  // A full querier sending straight to the address gets a unicast answer only.
  listenerB->send(query(0, asked), responderB);
  auto direct = listenerB->receive();
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->destination, querierB);
  EXPECT_EQ(direct->bytes, multicastAnswerFor(responderB));
  for (auto& querier : queriers) EXPECT_FALSE(querier->receive(0)) << "answered twice";
}

TEST_F(MdnsNamespaces, DigGetsTheAddressOfItsSubnet) {
  if (run("command -v dig") != 0) GTEST_SKIP() << "dig is not installed (dnsutils)";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(output("ip netns exec " + querierNsA + " dig @10.213.1.1 -p 5353 ravo.local A " +
                     "+short +tries=1 +time=5 2>&1"),
              "10.213.1.1\n");
    EXPECT_EQ(output("ip netns exec " + querierNsB + " dig @10.213.2.1 -p 5353 RAVO.local A " +
                     "+short +tries=1 +time=5 2>&1"),
              "10.213.2.1\n");
  }
}

TEST_F(MdnsNamespaces, FailedReceiveDropsOnlyThatDatagram) {
  // Larger than the receive buffer: the read fails, and the socket must go on answering.
  Querier legacy(querierNsA, {0, 0, 0, 0}, 0);
  ASSERT_TRUE(legacy.ready());
  Bytes oversized = query(1, question("ravo.local", dnsTypeA));
  oversized.resize(9500);
  legacy.send(oversized, responderA);
  legacy.send(query(2, question("ravo.local", dnsTypeA)), responderA);
  auto answer = legacy.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes[1], 2);
}

TEST_F(MdnsNamespaces, AvahiResolvesTheName) {
  if (run("command -v avahi-daemon && command -v avahi-resolve-host-name && "
          "command -v dbus-daemon") != 0) {
    GTEST_SKIP() << "avahi-daemon, avahi-utils or dbus is not installed";
  }
  const auto script = std::filesystem::path(__FILE__).parent_path() / "avahi_resolve.sh";
  EXPECT_EQ(output(test::shellQuoted(script.string()) + " " + querierNsB + " RaVo.local 2>&1"),
            "ravo.local\t10.213.2.1\n");
}

TEST_F(MdnsNamespaces, SenderOfAnUnknownNetworkGetsOnlyTheBestMulticast) {
  Querier stranger(querierNsA, strangerA, mdnsPort);
  Querier strangerLegacy(querierNsA, strangerA, 0);
  ASSERT_TRUE(stranger.ready() && strangerLegacy.ready());
  stranger.send(query(0, question("ravo.local", dnsTypeA, true)), mdnsGroup);
  strangerLegacy.send(query(5, question("ravo.local", dnsTypeA)), mdnsGroup);
  strangerLegacy.send(query(6, question("ravo.local", dnsTypeA)), responderA);
  auto answer = listenerA->receive();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->toGroup());
  EXPECT_EQ(answer->bytes, multicastAnswerFor(responderA));

  // Fence: a known querier's answer comes after anything sent to the stranger.
  Querier known(querierNsA, {0, 0, 0, 0}, 0);
  known.send(query(7, question("ravo.local", dnsTypeA)), responderA);
  ASSERT_TRUE(known.receive());
  EXPECT_FALSE(stranger.receive(0)) << "unicast copy sent to an unknown network";
  EXPECT_FALSE(strangerLegacy.receive(0)) << "legacy answer sent to an unknown network";
}

TEST_F(MdnsNamespaces, AddressChangeIsFollowedByANewAnnouncement) {
  const Address moved{10, 213, 1, 5};
  ASSERT_EQ(run(responderIp() + "addr del 10.213.1.1/24 dev ra"), 0);
  ASSERT_EQ(run(responderIp() + "addr add 10.213.1.5/24 dev ra"), 0);
  auto announcement = listenerA->receiveCarrying(multicastAnswerFor(moved));
  ASSERT_TRUE(announcement) << "no announcement of the new address";
  EXPECT_EQ(announcement->source, moved);

  Querier legacy(querierNsA, {0, 0, 0, 0}, 0);
  legacy.send(query(9, question("ravo.local", dnsTypeA)), mdnsGroup);
  auto answer = legacy.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes, buildA(9, "ravo.local", question("ravo.local", dnsTypeA), moved, true));
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MdnsWithoutLan, WaitsWithoutSocketsUntilAnAddressAppears) {
  const std::string tag = namespacePrefix + std::to_string(getpid()) + "-e";
  const std::string responderNs = tag + "r", querierNs = tag + "q";
  NamespaceSet namespaces;
  ASSERT_TRUE(namespaces.add(responderNs)) << kNoNamespaces;
  ASSERT_TRUE(namespaces.add(querierNs));
  const std::string r = "ip -n " + responderNs + " ", q = "ip -n " + querierNs + " ";
  for (const auto& command :
       {"ip link add ea netns " + responderNs + " type veth peer name eq netns " + querierNs,
        r + "link set lo up", r + "link set ea up", q + "link set lo up",
        q + "addr add 10.213.3.2/24 dev eq", q + "link set eq up",
        q + "route add 224.0.0.0/4 dev eq"}) {
    ASSERT_EQ(run(command), 0) << command;
  }
  Querier listener(querierNs, {0, 0, 0, 0}, mdnsPort, Address{10, 213, 3, 2});
  ASSERT_TRUE(listener.ready());

  const auto log = std::filesystem::temp_directory_path() / (tag + ".log");
  ASSERT_TRUE(openLogFile(log));
  boost::asio::io_context io;
  MdnsOptions options;
  options.supervisionPeriod = std::chrono::milliseconds(100);
  startMdns(io.get_executor(), "ravo", options);
  std::thread responder([&] {
    inNamespace(responderNs, [&] {
      auto work = boost::asio::make_work_guard(io);
      io.run();
    });
  });
  struct Stop {
    boost::asio::io_context& io;
    std::thread& thread;
    ~Stop() {
      io.stop();
      thread.join();
    }
  } stop{io, responder};

  // The first cycle finds no address and opens nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fileText(log).find("mdns: ravo.local -> 0 arayüz") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << fileText(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(run(r + "addr add 10.213.3.1/24 dev ea"), 0);
  auto announcement = listener.receiveCarrying(multicastAnswerFor({10, 213, 3, 1}));
  ASSERT_TRUE(announcement) << fileText(log);
  EXPECT_EQ(announcement->source, (Address{10, 213, 3, 1}));
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace ravo::net
