/*
 * Pins down the two JSON forms of an Item by comparing whole encoded strings, so a change in key
 * order, escaping or number format fails a test. The client form drops empty members and keeps the
 * path to itself, while the disk form adds path and ref. A round trip and a table of stored
 * elements then cover decoding back into an Item.
 */
#include "store/item.hpp"

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace ravo {
namespace {

// The size and time exceed 32 bits and the name holds < and >, so truncation or a lost escape
// shows in the encoded text.
Item fullFileItem() {
  Item item;
  item.ID = "abcdefghjk";
  item.Kind = "file";
  item.Dir = "out";
  item.Name = "a<b>.jpg";
  item.Path = "/home/u/Ravo/Giden/a<b>.jpg";
  item.Ref = true;
  item.Size = 1234567890123;
  item.Mime = "image/jpeg";
  item.Time = 1700000000123;
  item.Seen = true;
  item.Src = "pc";
  item.Mtime = 1700000000;  // disk only
  return item;
}

TEST(ItemJson, ClientFormLeavesOutEmptyMembersAndKeepsKeyOrder) {
  Item text;
  text.ID = "x";
  text.Kind = "text";
  text.Dir = "in";
  text.Text = "hi & bye";
  text.Time = 5;
  text.Path = "never sent";
  EXPECT_EQ(encodeJson(itemClientJson(text)),
            R"({"id":"x","kind":"text","dir":"in","text":"hi \u0026 bye","time":5})");

  EXPECT_EQ(encodeJson(itemClientJson(fullFileItem())),
            R"({"id":"abcdefghjk","kind":"file","dir":"out","name":"a\u003cb\u003e.jpg",)"
            R"("size":1234567890123,"mime":"image/jpeg","time":1700000000123,"seen":true,)"
            R"("src":"pc"})");
}

// Zero time, empty path and false ref are still written, while the unset text is left out.
TEST(ItemJson, DiskFormAppendsPathAndRefAlways) {
  Item text;
  text.ID = "x";
  text.Kind = "text";
  text.Dir = "out";
  text.Time = 0;
  EXPECT_EQ(encodeJson(itemDiskJson(text)),
            R"({"id":"x","kind":"text","dir":"out","time":0,"path":"","ref":false})");
}

TEST(ItemJson, DiskFormReadsBack) {
  const Item original = fullFileItem();
  const std::optional<Item> back = itemFromDiskJson(itemDiskJson(original));
  ASSERT_TRUE(back);
  EXPECT_EQ(itemDiskJson(*back), itemDiskJson(original));
  EXPECT_TRUE(back->Ref);
  EXPECT_EQ(back->Path, original.Path);
}

TEST(ItemJson, StoredElementDecoding) {
  struct Case {
    const char* json;
    bool readable;
  };
  // Missing members, unknown keys, a null time and keys in another letter case are accepted. One
  // member of the wrong type rejects the whole element, as do a fraction and 18446744073709551615,
  // which is 2^64 - 1 and beyond a signed 64-bit integer.
  const Case cases[] = {
      {R"({"id":"a","kind":"text","dir":"in","text":"t","time":1})", true},  // no path or ref
      {R"({"id":"a","kind":"text","time":null,"extra":[1]})", true},
      {R"({"ID":"a","Kind":"file","PATH":"/x"})", true},
      {R"({"id":"a","time":"1"})", false},
      {R"({"id":"a","size":1.5})", false},
      {R"({"id":"a","size":18446744073709551615})", false},
      {R"({"id":"a","ref":"true"})", false},
      {R"({"id":7})", false},
      {R"(["id","a"])", false},
      {R"("item")", false},
  };
  for (const Case& c : cases) {
    const auto value = parseJson(c.json);
    // Each input must be valid JSON, so that a rejection below comes from itemFromDiskJson and not
    // from the parser.
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(itemFromDiskJson(*value).has_value(), c.readable) << c.json;
  }
  const auto mixedCase = itemFromDiskJson(*parseJson(R"({"ID":"a","Kind":"file","PATH":"/x"})"));
  EXPECT_EQ(mixedCase->ID, "a");
  EXPECT_EQ(mixedCase->Path, "/x");
}

TEST(ItemJson, NowIsUnixMilliseconds) {
  // 2020-01-01 and 2100-01-01: the clock is in milliseconds, not seconds or microseconds.
  EXPECT_GT(nowMs(), 1577836800000);
  EXPECT_LT(nowMs(), 4102444800000);
}

}  // namespace
}  // namespace ravo
