#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

class ItemRoutes : public test::TransferTest {
 protected:
  std::shared_ptr<Item> add(std::string kind, std::string dir, std::string textOrPath) {
    auto item = std::make_shared<Item>();
    item->Kind = kind;
    item->Dir = dir;
    if (kind == "text") {
      item->Text = textOrPath;
    } else {
      item->Path = textOrPath;
      item->Name = std::filesystem::path(textOrPath).filename().string();
    }
    store_.addItem(item);
    return item;
  }
  template <class Handler>
  test::FakeExchange act(Handler handler, std::string body) {
    return call(handler, post("/api/x", "application/json", "127.0.0.1"), {std::move(body)});
  }
};

TEST_F(ItemRoutes, SeenDeleteClear) {
  auto a = add("text", "out", "a");
  add("text", "in", "b");
  add("text", "out", "c");
  const auto v = version();
  EXPECT_EQ(act(handleSeen, "{\"ID\":\"" + a->ID + "\"}").body, "{\"ok\":true}\n");
  act(handleSeen, "{\"id\":\"" + a->ID + "\"}");
  EXPECT_EQ(version(), v + 1);
  EXPECT_TRUE(items()[2].Seen);
  act(handleSeen, "not json");
  act(handleDelete, "{\"id\":\"nothing\"}");
  EXPECT_EQ(version(), v + 1);

  act(handleClear, "{\"dir\":\"in\"}");
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(items()[0].Text, "c");
  act(handleDelete, "{\"id\":\"" + a->ID + "\",\"dir\":5}");
  EXPECT_EQ(items().size(), 1u);
  EXPECT_EQ(act(handleClear, "").body, "{\"ok\":true}\n");
  EXPECT_TRUE(items().empty());
}

TEST_F(ItemRoutes, OpenAndCopyGoThroughTheDesktop) {
  auto file = add("file", "in", "/tmp/some/photo.jpg");
  auto text = add("text", "in", "copied text");
  act(handleOpen, "{\"id\":\"" + file->ID + "\"}");
  act(handleOpen, "{\"id\":\"" + file->ID + "\",\"folder\":true}");
  EXPECT_EQ(act(handleOpen, "{\"id\":\"" + text->ID + "\"}").status(), 404);
  EXPECT_EQ(act(handleCopy, "{\"id\":\"" + text->ID + "\"}").body, "{\"ok\":true}\n");
  act(handleCopy, "{\"id\":\"" + file->ID + "\"}");
  EXPECT_EQ(act(handleCopy, "{\"id\":\"zzz\"}").status(), 404);
  EXPECT_EQ(desktop_.calls(),
            (std::vector<std::string>{"shellExec open /tmp/some/photo.jpg [] 1",
                                      "reveal /tmp/some/photo.jpg", "ignoreNextClip copied text",
                                      "setClipboardText copied text",
                                      "setClipboardFiles /tmp/some/photo.jpg"}));
  desktop_.clipboardError = "pano meşgul";
  auto busy = act(handleCopy, "{\"id\":\"" + text->ID + "\"}");
  EXPECT_EQ(busy.status(), 500);
  EXPECT_EQ(busy.body, "pano meşgul\n");
}

}  // namespace
}  // namespace ravo::api
