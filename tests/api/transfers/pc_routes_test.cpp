#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

class PcRoutes : public test::TransferTest {
 protected:
  template <class Handler>
  test::FakeExchange act(Handler handler, std::string body, std::string method = "POST") {
    http::Request r = post("/api/x", "application/json", "127.0.0.1");
    r.method = method;
    return call(handler, std::move(r), {std::move(body)});
  }
};

TEST_F(PcRoutes, Settings) {
  const auto v = version();
  EXPECT_EQ(act(handleSettings, "{\"notify\":false,\"watchPCClip\":\"no\",\"Notify\":true}").body,
            "{\"ok\":true}\n");
  EXPECT_FALSE(config_.get().Notify);
  EXPECT_FALSE(config_.get().WatchPCClip);
  EXPECT_TRUE(config_.get().AutoClipToPC);
  EXPECT_TRUE(std::filesystem::exists(config_.configPath()));
  EXPECT_EQ(version(), v + 1);
  // The state document shows the entry as read back after the switch, not the switch itself.
  desktop_.autostart = "/usr/bin/ravo --tray";
  act(handleSettings, "{\"autostart\":true}");
  EXPECT_TRUE(ctx_.autostart.on());
  act(handleSettings, "broken");
  EXPECT_EQ(version(), v + 3);
  act(handleSettings, "{\"notify\":true}", "GET");
  EXPECT_FALSE(config_.get().Notify);
  EXPECT_EQ(version(), v + 3);
  EXPECT_EQ(desktop_.calls(), std::vector<std::string>{"setAutostart on"});
}

TEST_F(PcRoutes, SendPathsWalksFoldersInNameOrder) {
  const auto root = dir_ / "send";
  std::filesystem::create_directories(root / "folder" / "sub");
  std::ofstream(root / "Photo.JPG") << "12345";
  std::ofstream(root / "folder" / "b.txt") << "b";
  std::ofstream(root / "folder" / "a") << "a";
  std::ofstream(root / "folder" / "sub" / "c.pdf") << "c";
  std::filesystem::create_symlink(root / "folder" / "sub", root / "folder" / "link");
  auto ex = act(handleSendPaths, "{\"Paths\":[\"" + (root / "Photo.JPG").string() + "\",\"" +
                                     (root / "folder").string() + "\",\"/no/such/path\",5]}");
  EXPECT_EQ(ex.body, "{\"n\":5,\"ok\":true}\n");
  const auto list = items();  // newest first
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> names;
  for (auto it = list.rbegin(); it != list.rend(); ++it) names.push_back(it->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Photo.JPG", "a", "b.txt", "link", "c.pdf"}));
  EXPECT_EQ(list[4].Mime, "image/jpeg");
  EXPECT_EQ(list[4].Size, 5);
  EXPECT_TRUE(list[4].Ref);
  EXPECT_EQ(list[4].Src, "pc");
  EXPECT_EQ(list[4].Dir, "out");
  EXPECT_EQ(list[3].Mime, "");
  EXPECT_EQ(desktop_.calls(),
            std::vector<std::string>{
                "notify Ravo|5 dosya telefona gönderilmeye hazır. Telefonda Ravo'yu açın."});
  EXPECT_EQ(act(handleSendPaths, "{\"paths\":[\"/no/such\"]}").body, "{\"n\":0,\"ok\":true}\n");
  EXPECT_EQ(act(handleSendPaths, "garbage").body, "{\"n\":0,\"ok\":true}\n");
  EXPECT_EQ(desktop_.calls().size(), 1u);
}

TEST_F(PcRoutes, FolderFirewallAndNewKey) {
  act(handleOpenFolder, "");
  desktop_.firewallResult = false;
  EXPECT_EQ(act(handleFirewall, "").body, "{\"ok\":false}\n");
  EXPECT_EQ(
      desktop_.calls(),
      (std::vector<std::string>{"shellExec open " + (dir_ / "save" / "Gelenler").string() + " [] 1",
                                "requestFirewall"}));

  auto get = act(handleNewToken, "", "GET");
  EXPECT_EQ(get.status(), 0);  // nothing written: the engine completes an empty 200
  EXPECT_EQ(config_.get().Token, "abcdefghjkmn");
  auto post = act(handleNewToken, "");
  const std::string key = config_.get().Token;
  EXPECT_EQ(post.body, "{\"token\":\"" + key + "\"}\n");
  EXPECT_EQ(key.size(), 12u);
  EXPECT_EQ(key.find_first_not_of("abcdefghjkmnpqrstuvwxyz23456789"), std::string::npos);
}

TEST_F(PcRoutes, ANewKeyThatCannotBeSavedIsNotUsed) {
  std::filesystem::remove_all(dir_ / "data");
  std::ofstream(dir_ / "data") << "a file where the data folder should be";
  auto ex = act(handleNewToken, "");
  EXPECT_EQ(ex.status(), 500);
  EXPECT_EQ(config_.get().Token, "abcdefghjkmn");
}

}  // namespace
}  // namespace ravo::api
