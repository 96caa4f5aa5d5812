/*
 * Drives answerDatagram with hand-built DNS queries and compares the replies with what buildA
 * produces. Two served sockets share one address list, Wi-Fi first and Hyper-V second, and each
 * datagram brings its sender, source port and sometimes its destination. Those three decide
 * whether a socket answers, with which address, and whether the reply goes to the multicast group
 * or back to the sender. No sockets are opened, so routing is judged from the returned replies
 * alone. The source filter and the pacer that limits multicasts are also tested directly.
 */
#include "net/mdns_answer.hpp"

#include <gtest/gtest.h>

#include "net/dns_wire.hpp"

namespace ravo::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Address = std::array<std::uint8_t, 4>;

constexpr Address wifi{192, 168, 1, 20};
constexpr Address hyperV{172, 29, 16, 1};

IfIP entry(std::string name, Address ip, int prefix, int index) {
  IfIP e;
  e.Name = std::move(name);
  e.ip = ip;
  e.prefixLength = prefix;
  e.idx = index;
  e.multicast = true;
  for (int i = 0; i < 4; ++i) {
    int bits = std::clamp(prefix - 8 * i, 0, 8);
    e.network[i] = static_cast<std::uint8_t>(ip[i] & (0xFF00 >> bits));
  }
  return e;
}

// A PC on Wi-Fi (best) with a Hyper-V switch; `which` picks the socket.
ServedSocket socketOf(int which) {
  ServedSocket s;
  s.name = "ravo.local";
  s.list = {entry("Wi-Fi", wifi, 24, 7), entry("vEthernet (WSL)", hyperV, 20, 30)};
  // The list order matters: the first entry counts as the best address, so socket 0 is the one
  // that speaks for senders of unknown networks.
  s.entry = s.list[which];
  return s;
}

// Appends the type in two bytes and then the class. In mDNS the top bit of a question's class asks
// for a unicast response, so the class reads 80 01 with it and 00 01 without.
Bytes question(std::string_view name, std::uint16_t type, bool unicastResponse = false) {
  Bytes q = encName(name);
  q.insert(q.end(), {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                     static_cast<std::uint8_t>(unicastResponse ? 0x80 : 0), 1});
  return q;
}

// The question count is written to byte 5 alone, so it is right for up to 255 questions. The flags
// fill byte 2, where 0x80 marks a response.
Bytes query(std::uint16_t id, std::vector<Bytes> questions, std::uint8_t flags = 0) {
  Bytes q = {static_cast<std::uint8_t>(id >> 8),
             static_cast<std::uint8_t>(id),
             flags,
             0,
             0,
             static_cast<std::uint8_t>(questions.size()),
             0,
             0,
             0,
             0,
             0,
             0};
  for (const auto& one : questions) q.insert(q.end(), one.begin(), one.end());
  return q;
}

std::vector<Reply> answer(int which, const Bytes& bytes, Address sender, std::uint16_t port,
                          std::optional<Address> destination = std::nullopt) {
  return answerDatagram(socketOf(which), {bytes, sender, port, destination});
}

// The expected multicast form has id 0 and no question section, whatever the query carried.
Bytes multicastReply(Address address) {
  return buildA(0, "ravo.local", {}, address, false);
}

TEST(AnswerDatagram, MulticastQueryFromTheSocketsNetwork) {
  // Neither the id 0x4321 nor the odd spelling of the name may show up in the reply, while the
  // name still has to match regardless of case.
  auto replies = answer(0, query(0x4321, {question("RaVo.LOCAL", 1)}), {192, 168, 1, 7}, 5353);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].route, ReplyRoute::group);
  EXPECT_EQ(replies[0].bytes, multicastReply(wifi));
  // The Hyper-V socket receives the same datagram and stays silent.
  EXPECT_TRUE(answer(1, query(0, {question("ravo.local", 1)}), {192, 168, 1, 7}, 5353).empty());
}

TEST(AnswerDatagram, UnicastResponseBitAddsACopyToTheSender) {
  // Type 255 asks for any record and is answered like type 1. The sender lies within the Hyper-V
  // /20, whose third byte runs from 16 to 31.
  auto replies = answer(1, query(0, {question("ravo.local", 255, true)}), {172, 29, 20, 5}, 5353);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].route, ReplyRoute::group);
  EXPECT_EQ(replies[1].route, ReplyRoute::sender);
  EXPECT_EQ(replies[1].bytes, multicastReply(hyperV));
}

TEST(AnswerDatagram, LegacyQueryGetsItsIdAndQuestionBack) {
  Bytes asked = question("Ravo.Local", 1);
  // A source port other than 5353 makes this a legacy query, so the answer goes only to the sender
  // and carries its id and its own spelling of the question.
  auto replies = answer(0, query(0x1234, {asked}), {192, 168, 1, 7}, 49152);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].route, ReplyRoute::sender);
  EXPECT_EQ(replies[0].bytes, buildA(0x1234, "ravo.local", asked, wifi, true));
}

TEST(AnswerDatagram, IgnoredQueries) {
  const Address sender{192, 168, 1, 7};
  Bytes shortOne = query(0, {question("ravo.local", 1)});
  // One byte less than the twelve of a DNS header.
  shortOne.resize(11);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"AAAA", query(0, {question("ravo.local", 28)})},
      {"another name", query(0, {question("other.local", 1)})},
      {"a longer name", query(0, {question("x.ravo.local", 1)})},
      {"11 bytes", shortOne},
      {"a response", query(0, {question("ravo.local", 1)}, 0x80)},
      {"no questions", query(0, {})},
      {"pointer loop", query(0, {Bytes{0xC0, 12, 0, 1, 0, 1}})},
      {"type cut short",
       query(0, {Bytes{4, 'r', 'a', 'v', 'o', 5, 'l', 'o', 'c', 'a', 'l', 0, 0}})},
  };
  for (const auto& c : cases) {
    // Every case runs from port 5353 and from another port, because the two lead to different
    // kinds of reply and both must stay silent.
    EXPECT_TRUE(answer(0, c.bytes, sender, 5353).empty()) << c.what;
    EXPECT_TRUE(answer(0, c.bytes, sender, 40000).empty()) << c.what;
  }
}

TEST(AnswerDatagram, NameWithTrailingDotCharacterMatches) {
  // The second label has length 6 and holds the dot as a character, so the name is read as
  // "ravo.local." and must still match.
  Bytes literalDot = {4, 'r', 'a', 'v', 'o', 6, 'l', 'o', 'c', 'a', 'l', '.', 0, 0, 1, 0, 1};
  EXPECT_EQ(answer(0, query(0, {literalDot}), {192, 168, 1, 7}, 5353).size(), 1u);
}

TEST(AnswerDatagram, OneReplyOfEachKindPerDatagram) {
  // Three questions match, yet there is one group reply. The middle question alone sets the
  // unicast bit, and that is enough for the copy to the sender.
  auto multicast = answer(0,
                          query(0, {question("ravo.local", 1), question("ravo.local", 255, true),
                                    question("ravo.local", 1)}),
                          {192, 168, 1, 7}, 5353);
  ASSERT_EQ(multicast.size(), 2u);
  EXPECT_EQ(multicast[0].route, ReplyRoute::group);
  EXPECT_EQ(multicast[1].route, ReplyRoute::sender);

  // A legacy reply repeats the questions up to the first match, under their true count.
  Bytes miss = question("other.local", 1);
  Bytes hit = question("ravo.local", 1);
  auto legacy = answer(0, query(7, {miss, hit, hit}), {192, 168, 1, 7}, 40000);
  ASSERT_EQ(legacy.size(), 1u);
  Bytes both = miss;
  both.insert(both.end(), hit.begin(), hit.end());
  // The query held three questions, but the reply repeats only the miss and the first hit, so its
  // count must be 2.
  EXPECT_EQ(legacy[0].bytes, buildA(7, "ravo.local", both, wifi, true, 2));
}

TEST(AnswerDatagram, QuestionsBeforeAFaultyOneAreAnswered) {
  Bytes bytes = query(0, {question("ravo.local", 1)});
  bytes[5] = 2;  // a second question that is not there
  // This 7 announces a label of seven bytes that don't follow, so reading the second question
  // fails after the first has already matched.
  bytes.push_back(7);
  EXPECT_EQ(answer(0, bytes, {192, 168, 1, 7}, 5353).size(), 1u);
}

TEST(AnswerDatagram, SenderOfAnUnknownNetwork) {
  const Address stranger{203, 0, 113, 9};
  Bytes qu = query(0, {question("ravo.local", 1, true)});
  // Only the best address multicasts, and nothing goes back by unicast.
  auto best = answer(0, qu, stranger, 5353);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].route, ReplyRoute::group);
  EXPECT_TRUE(answer(1, qu, stranger, 5353).empty());
  EXPECT_TRUE(answer(0, query(1, {question("ravo.local", 1)}), stranger, 40000).empty());
}

TEST(AnswerDatagram, QuerySentToOneOfOurAddressesIsAnsweredForThatAddress) {
  const Address sender{172, 29, 20, 5};
  Bytes asked = question("ravo.local", 1);
  // Whichever port-sharing socket the system hands it to answers, with the address asked at.
  for (int which : {0, 1}) {
    // For the Wi-Fi socket the source filter alone would refuse this sender; the destination among
    // our own addresses is what lets it answer, and with the Hyper-V address.
    auto legacy = answer(which, query(0x99, {asked}), sender, 40000, hyperV);
    ASSERT_EQ(legacy.size(), 1u) << which;
    EXPECT_EQ(legacy[0].route, ReplyRoute::sender);
    EXPECT_EQ(legacy[0].bytes, buildA(0x99, "ravo.local", asked, hyperV, true));

    // The query comes from port 5353 but was sent to one address, so the reply goes to the sender
    // only, without a group copy.
    auto direct = answer(which, query(0, {question("ravo.local", 1, true)}), sender, 5353, hyperV);
    ASSERT_EQ(direct.size(), 1u) << which;
    EXPECT_EQ(direct[0].route, ReplyRoute::sender);
    EXPECT_EQ(direct[0].bytes, multicastReply(hyperV));

    // Being asked at one of our addresses isn't enough: a sender outside the listed networks still
    // gets nothing.
    EXPECT_TRUE(answer(which, query(1, {asked}), {203, 0, 113, 9}, 40000, hyperV).empty());
  }
  // A multicast destination leaves the source filter in charge.
  EXPECT_TRUE(answer(0, query(1, {asked}), sender, 40000, Address{224, 0, 0, 251}).empty());
  EXPECT_EQ(answer(1, query(1, {asked}), sender, 40000, Address{224, 0, 0, 251}).size(), 1u);
}

TEST(AnswersSender, SourceFilterTable) {
  // Each sender is put to both sockets. A known network is answered by its own socket alone, an
  // unknown one by the best.
  struct Case {
    Address sender;
    bool wifiAnswers;
    bool hyperVAnswers;
  } cases[] = {
      {{192, 168, 1, 7}, true, false},
      {{172, 29, 31, 200}, false, true},
      {{172, 29, 32, 1}, true, false},  // outside the /20: unknown, the best answers
      {{10, 0, 0, 1}, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answersSender(socketOf(0), c.sender), c.wifiAnswers);
    EXPECT_EQ(answersSender(socketOf(1), c.sender), c.hyperVAnswers);
  }
  ServedSocket empty = socketOf(0);
  // With no addresses there is no best entry to fall back on, so an unknown sender is refused.
  empty.list.clear();
  EXPECT_FALSE(answersSender(empty, {10, 0, 0, 1}));
}

TEST(MulticastPacer, AtMostOncePerInterval) {
  using namespace std::chrono_literals;
  MulticastPacer pacer(1s);
  // Times are passed in rather than read from the clock, so the test needs no waiting.
  auto start = std::chrono::steady_clock::time_point{} + 100s;
  EXPECT_TRUE(pacer.allow(start));
  EXPECT_FALSE(pacer.allow(start + 999ms));
  // The refused call at 999 ms doesn't restart the interval, and exactly one second is enough. The
  // next interval then counts from here, which is why 1500 ms is refused.
  EXPECT_TRUE(pacer.allow(start + 1000ms));
  EXPECT_FALSE(pacer.allow(start + 1500ms));
}

}  // namespace
}  // namespace ravo::net
