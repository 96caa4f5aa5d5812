/*
 * Checks the DNS wire helpers against packets spelled out byte by byte: readName decodes names,
 * encName writes them and buildA assembles an address answer. The packets fed to readName begin
 * with twelve zero bytes in place of a header, so the first name lies at offset 12 and pointer
 * targets count from the start of the packet. encName also builds inputs for the other tests, so a
 * change in it can make those fail too; its own test compares it with literal bytes.
 */
#include "net/dns_wire.hpp"

#include <gtest/gtest.h>

namespace ravo::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header() {
  return Bytes(dnsHeaderSize, 0);
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Chain {
  Bytes packet;
  std::size_t start = 0;  // where the first pointer of the chain lies
};

// "ravo.local" at offset 12, reached from `start` through `pointers` jumps.
Chain pointerChain(int pointers) {
  Chain chain{concat(header(), encName("ravo.local"))};
  std::size_t target = dnsHeaderSize;
  for (int i = 0; i < pointers; ++i) {
    // The name fills bytes 12 to 23, so the first pointer lies at 24 as C0 0C and the second at 26
    // as C0 18. Each targets the one before it, so a read from the last start follows them all
    // back to the name.
    chain.start = chain.packet.size();
    chain.packet.push_back(static_cast<std::uint8_t>(0xC0 | target >> 8));
    chain.packet.push_back(static_cast<std::uint8_t>(target & 0xFF));
    target = chain.start;
  }
  return chain;
}

TEST(ReadName, Table) {
  struct Case {
    const char* what;
    Bytes packet;
    std::size_t offset;
    bool ok;
    std::string name;
    std::size_t next;
  };
  const Bytes plain = concat(header(), encName("RaVo.local"));
  // "x" at 12, then a name at 15 whose first label is followed by a pointer back to 12.
  const Bytes compressed = concat(header(), Bytes{1, 'x', 0, 3, 'p', 'c', '1', 0xC0, 12, 0xEE});
  // A pointer forwards: the name at 12 jumps to the labels at 16.
  const Bytes forward = concat(header(), Bytes{0xC0, 16, 0xEE, 0xEE, 1, 'a', 1, 'b', 0});
  // The pointer at 14 leads back to the label at 12, so a reader without a jump limit would
  // collect "a" for ever.
  const Bytes loop = concat(header(), Bytes{1, 'a', 0xC0, 12});
  const Bytes selfLoop = concat(header(), Bytes{0xC0, 12});
  const Bytes dottedLabel =
      concat(header(), Bytes{4, 'r', 'a', 'v', 'o', 6, 'l', 'o', 'c', 'a', 'l', '.', 0});
  // 0x40 is a length of 64, so exactly 64 letters have to follow before the closing zero.
  Bytes longLabel = concat(header(), Bytes{0x40});
  longLabel.insert(longLabel.end(), 64, 'z');
  longLabel.push_back(0);
  Case cases[] = {
      {"plain", plain, 12, true, "RaVo.local", plain.size()},
      {"root name", concat(header(), Bytes{0}), 12, true, "", 13},
      {"compressed: next is after the first pointer", compressed, 15, true, "pc1.x", 21},
      {"pointer forwards", forward, 12, true, "a.b", 14},
      {"label byte 0x40..0xBF is a plain length", longLabel, 12, true, std::string(64, 'z'),
       longLabel.size()},
      {"pointer loop", loop, 12, false, "", 0},
      {"pointer to itself", selfLoop, 12, false, "", 0},
      {"label runs past the end", concat(header(), Bytes{5, 'a', 'b'}), 12, false, "", 0},
      {"no terminating zero", concat(header(), Bytes{1, 'a'}), 12, false, "", 0},
      {"pointer cut in half", concat(header(), Bytes{1, 'a', 0xC0}), 12, false, "", 0},
      {"pointer outside the packet", concat(header(), Bytes{0xC0, 0xFF}), 12, false, "", 0},
      {"offset at the end", header(), 12, false, "", 0},
      {"literal dot kept in a label", dottedLabel, 12, true, "ravo.local.", dottedLabel.size()},
  };
  for (const auto& c : cases) {
    auto read = readName(c.packet, c.offset);
    EXPECT_EQ(read.ok, c.ok) << c.what;
    // A failed read is checked for ok alone; the empty name and the 0 in those rows are never
    // compared.
    if (!c.ok) continue;
    EXPECT_EQ(read.name, c.name) << c.what;
    EXPECT_EQ(read.next, c.next) << c.what;
  }
}

TEST(ReadName, NineteenPointersReadTwentyDoNot) {
  for (int pointers : {1, 19, 20, 21}) {
    Chain chain = pointerChain(pointers);
    auto read = readName(chain.packet, chain.start);
    EXPECT_EQ(read.ok, pointers < 20) << pointers;
    if (read.ok) {
      EXPECT_EQ(read.name, "ravo.local");
      // Only the two bytes of the pointer at start count; the jumps behind it don't move next.
      EXPECT_EQ(read.next, chain.start + 2);
    }
  }
}

TEST(EncName, WritesEachPartWithItsLength) {
  EXPECT_EQ(encName("ravo.local"), (Bytes{4, 'r', 'a', 'v', 'o', 5, 'l', 'o', 'c', 'a', 'l', 0}));
  EXPECT_EQ(encName("a"), (Bytes{1, 'a', 0}));
  EXPECT_EQ(encName(""), (Bytes{0}));
}

TEST(BuildA, MulticastAnswerIs38Bytes) {
  // Twelve header bytes, twelve for the name, two each for type and class, four for the lifetime
  // of 120, two for the length and four for the address make 38. The 0x80 in the class is the mDNS
  // cache-flush bit.
  Bytes expected = {0,   0,   0x84, 0,   0, 0, 0, 1,    0, 0, 0, 0, 4,   'r', 'a', 'v', 'o', 5, 'l',
                    'o', 'c', 'a',  'l', 0, 0, 1, 0x80, 1, 0, 0, 0, 120, 0,   4,   192, 168, 1, 20};
  auto packet = buildA(0, "ravo.local", {}, {192, 168, 1, 20}, false);
  EXPECT_EQ(packet.size(), 38u);
  EXPECT_EQ(packet, expected);
}

TEST(BuildA, LegacyAnswerRepeatsTheQuestion) {
  Bytes question = concat(encName("RAVO.local"), Bytes{0, 1, 0, 1});
  auto packet = buildA(0x1234, "ravo.local", question, {10, 0, 0, 7}, true);
  // The question comes back byte for byte, capitals included, while the answer after it carries
  // the name as passed to buildA.
  Bytes expected = concat(Bytes{0x12, 0x34, 0x84, 0, 0, 1, 0, 1, 0, 0, 0, 0}, question);
  expected = concat(expected, encName("ravo.local"));
  // The legacy form has a plain class 1 without the top bit, and a lifetime of 10 instead of 120.
  expected = concat(expected, Bytes{0, 1, 0, 1, 0, 0, 0, 10, 0, 4, 10, 0, 0, 7});
  EXPECT_EQ(packet, expected);
  // Byte 5 is the low byte of the question count, which the last argument sets.
  EXPECT_EQ(buildA(1, "ravo.local", question, {10, 0, 0, 7}, true, 3)[5], 3);
}

}  // namespace
}  // namespace ravo::net
