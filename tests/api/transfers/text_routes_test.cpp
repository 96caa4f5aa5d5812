#include "api/text_delivery.hpp"

#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

class TextRoutes : public test::TransferTest {
 protected:
  test::FakeExchange postText(std::string json, std::string ip = "10.213.7.2") {
    return call(handleText, post("/api/text", "application/json", ip), {std::move(json)});
  }
};

TEST(TextRules, TrailingBreaksAndBalloonText) {
  EXPECT_EQ(withoutTrailingBreaks("hello\r\n"), "hello");
  EXPECT_EQ(withoutTrailingBreaks(std::string("\tword \n\n\0", 9)), "\tword ");
  EXPECT_EQ(withoutTrailingBreaks("a \t"), "a \t");
  const std::string twoHundred = std::string(150, 'a') + std::string(50, 'b');
  EXPECT_EQ(textBalloon(twoHundred, false), std::string(120, 'a') + "…");
  EXPECT_EQ(textBalloon("  kısa  ", true),
            "kısa\n(PC panosuna kopyalandı — Ctrl+V ile yapıştırın)");
  std::string turkish;
  for (int i = 0; i < 121; ++i) turkish += "ş";
  EXPECT_EQ(textBalloon(turkish, false), turkish.substr(0, 240) + "…");
  // A broken byte counts as one character and is replaced when the text is cut.
  EXPECT_EQ(textBalloon("\xFF" + std::string(130, 'c'), false),
            "\xEF\xBF\xBD" + std::string(119, 'c') + "…");
}

TEST_F(TextRoutes, FromThePhoneToTheClipboardWithABalloon) {
  auto ex = postText("{\"Text\":\"hello\\r\\n\",\"other\":1} trailing bytes");
  EXPECT_EQ(ex.status(), 200);
  EXPECT_EQ(ex.body, "{\"ok\":true}\n");
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].Dir, "in");
  EXPECT_EQ(items()[0].Text, "hello");
  EXPECT_EQ(items()[0].Src, "app");
  EXPECT_EQ(desktop_.calls(),
            (std::vector<std::string>{"ignoreNextClip hello", "setClipboardText hello",
                                      "notify Telefondan metin|hello\n(PC panosuna kopyalandı — "
                                      "Ctrl+V ile yapıştırın)|phone"}));
}

TEST_F(TextRoutes, SwitchesAndDestinations) {
  config_.update([](Config& c) {
    c.Notify = false;
    c.AutoClipToPC = true;
  });
  postText("{\"text\":\"a\"}");
  EXPECT_EQ(desktop_.calls(), (std::vector<std::string>{"ignoreNextClip a", "setClipboardText a"}));
  config_.update([](Config& c) {
    c.Notify = true;
    c.AutoClipToPC = false;
  });
  desktop_.clipboardError = "pano meşgul";
  postText("{\"text\":\"b\"}");
  EXPECT_EQ(desktop_.calls().back(), "notify Telefondan metin|b|phone");

  auto fromPc = postText("{\"text\":\"for the phone\"}", "127.0.0.1");
  EXPECT_EQ(fromPc.status(), 200);
  EXPECT_EQ(items()[0].Dir, "out");
  EXPECT_EQ(desktop_.calls().size(), 3u);

  EXPECT_EQ(postText("{\"text\":\" \\n \"}").body, "{\"ok\":true}\n");
  EXPECT_EQ(items().size(), 3u);
  EXPECT_EQ(postText("{\"text\":\"x\",\"to\":\"tablet\"}").status(), 400);
}

TEST_F(TextRoutes, BrokenCharactersArriveAsReplacementCharacters) {
  config_.update([](Config& c) { c.AutoClipToPC = false; });
  EXPECT_EQ(postText(R"({"text":"yar\ud83d"})").status(), 200);
  EXPECT_EQ(postText("{\"text\":\"caf\xe9\"}").status(), 200);
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(items()[0].Text, "caf\ufffd");
  EXPECT_EQ(items()[1].Text, "yar\ufffd");
}

TEST_F(TextRoutes, MalformedBodies) {
  for (std::string body : {"", "{\"text\": 5}", "{\"text\":", "[1]", "{\"to\":true}"}) {
    auto ex = postText(body);
    EXPECT_EQ(ex.status(), 400) << body;
    EXPECT_EQ(ex.header("Content-Type"), "text/plain; charset=utf-8");
  }
  EXPECT_TRUE(items().empty());
}

TEST_F(TextRoutes, ClipAnswersTheNewerOfClipboardAndNewestOutgoingText) {
  auto addOut = [&](std::string text, std::int64_t time, std::string dir = "out") {
    auto item = std::make_shared<Item>();
    item->Kind = "text";
    item->Dir = dir;
    item->Text = std::move(text);
    item->Time = time;
    store_.addItem(item);
  };
  auto clip = [&] { return call(handleClip, test::makeRequest("GET", "/api/clip", "10.213.7.2")); };
  EXPECT_EQ(clip().body, "");
  store_.withLock([](HistoryStore::Locked& l) { l.pcClip() = {"from clipboard", 1000}; });
  addOut("older out", 500);
  EXPECT_EQ(clip().body, "from clipboard");
  addOut("newer out", 2000);
  addOut("incoming", 3000, "in");
  auto ex = clip();
  EXPECT_EQ(ex.body, "newer out");
  EXPECT_EQ(ex.header("Content-Type"), "text/plain; charset=utf-8");
  addOut("same time", 1000);
  EXPECT_EQ(clip().body, "from clipboard");
  config_.update([](Config& c) { c.WatchPCClip = false; });
  EXPECT_EQ(clip().body, "same time");
}

}  // namespace
}  // namespace ravo::api
