// Broken history files at start, and clients that go away in the middle of an upload.
#include <gtest/gtest.h>

#include "fault_support.hpp"

namespace ravo::test {
namespace {

// The history tests plant a damaged "items.json" before the program starts, then compare what it
// serves with what lies on disk. The original bytes must survive under a "items.json.bad-" name
// while a readable history takes their place. The disconnect test kills curl in mid-upload and
// expects an empty folder and no items, once per protocol. Planting must come before start(),
// because the history is read there.
std::vector<std::string> keptAside(const fs::path& dataDir) {
  std::vector<std::string> names;
  for (const auto& [name, size] : filesIn(dataDir)) {
    if (name.starts_with("items.json.bad-")) names.push_back(name);
  }
  return names;
}

// Returns a copy, since the parsed document is a temporary that dies with the statement. A reply
// that is not JSON, or has no "items" array, throws and fails the test.
boost::json::array stateItems(RavoProcess& ravo) {
  const CurlReply state = ravo.curl({ravo.keyed("/api/state")});
  return boost::json::parse(state.body).as_object()["items"].as_array();
}

TEST(BrokenHistory, AFileThatDoesNotParseIsKeptAsideAndNeverOverwritten) {
  RavoProcess ravo;
  const std::string garbage = "[{\"id\":\"a\",\"kind\":\"text\",\"text\":\"cut off";
  writeText(ravo.dataDir() / "items.json", garbage);
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  EXPECT_TRUE(stateItems(ravo).empty());
  const auto kept = keptAside(ravo.dataDir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(ravo.log().find("items.json is unreadable"), std::string::npos) << ravo.log();

  ravo.curl({"--interface", kPhoneAddress, "-H", "Content-Type: application/json", "--data",
             R"({"text":"new"})", ravo.keyed("/api/text")});
  // Garbage and a missing file both give nullopt, so this turns true only once a whole new history
  // is in place.
  EXPECT_TRUE(eventually([&] { return jsonFile(ravo.dataDir() / "items.json").has_value(); }));
  EXPECT_EQ(readText(ravo.dataDir() / kept[0]), garbage);
}

TEST(BrokenHistory, BytesThatAreNotUtf8AreRepairedAndTheFilesStillServed) {
  RavoProcess ravo;
  // A lone 0xE9 byte is a legal Linux file name but not valid UTF-8.
  const fs::path file = ravo.saveDir() / "Gelenler" / "caf\xe9.txt";
  writeText(file, "eski dosya");
  const std::string stored =
      "[{\"id\":\"f1\",\"kind\":\"file\",\"dir\":\"in\",\"name\":\"caf\xe9.txt\","
      "\"path\":\"" +
      file.string() +
      "\",\"size\":10,\"time\":1},"
      "{\"id\":\"t1\",\"kind\":\"text\",\"dir\":\"in\",\"text\":\"g\xfcn\","
      "\"time\":2}]";
  writeText(ravo.dataDir() / "items.json", stored);
  ASSERT_TRUE(ravo.start()) << ravo.errors();

  const auto items = stateItems(ravo);
  ASSERT_EQ(items.size(), 2u);
  // The state lists items in the reverse of the file's order: t1, stored last, comes first.
  EXPECT_EQ(items[0].at("text"), "g\ufffdn");
  EXPECT_EQ(items[1].at("name"), "caf\ufffd.txt");
  // The URL ends in "x", not the file's name, so the id alone must lead to the raw path.
  EXPECT_EQ(ravo.curl({ravo.keyed("/f/f1/x")}).body, "eski dosya");
  const auto kept = keptAside(ravo.dataDir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readText(ravo.dataDir() / kept[0]), stored);
  // The repaired history was written at once (the path still byte for byte) and is what the
  // next start reads.
  const std::string written = readText(ravo.dataDir() / "items.json");
  EXPECT_NE(written.find("\"name\":\"caf\ufffd.txt\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"path\":\"" + file.string() + "\""), std::string::npos) << written;
  ASSERT_EQ(ravo.stop(), 0);
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  EXPECT_EQ(stateItems(ravo).size(), 2u);
  // Still one: the second start accepted the repaired history and set nothing more aside.
  EXPECT_EQ(keptAside(ravo.dataDir()).size(), 1u);
}

// A sender that goes away half-way, over HTTP/1.1 and over HTTP/2 (TLS on the port next to it).
TEST(Disconnect, ABrokenOffUploadLeavesNoFileAndNoItem) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  const fs::path incoming = ravo.saveDir() / "Gelenler";
  // 64 MiB at 8 MiB/s takes about 8 seconds, leaving ample time to kill the sender half-way.
  const auto source = writePattern(ravo.root() / "client" / "big.bin", 64 << 20, 7);
  const std::string key = "?k=" + std::string(RavoProcess::kToken);
  const std::vector<std::vector<std::string>> protocols = {
      {"--http1.1", "http://127.0.0.1:" + std::to_string(ravo.port) + "/api/upload" + key},
      {"--http2", "-k", "https://127.0.0.1:" + std::to_string(ravo.port + 1) + "/api/upload" + key},
  };
  for (const auto& protocol : protocols) {
    SCOPED_TRACE(protocol[0]);
    std::vector<std::string> args = protocol;
    args.insert(args.end(), {"--interface", kPhoneAddress, "--limit-rate", "8M", "-F",
                             "f=@" + source.string()});
    CurlProcess sender(ravo.root(), args);
    // Killing before any bytes reached the disk would prove nothing about clean-up.
    ASSERT_TRUE(eventually([&] {
      for (const auto& [name, size] : filesIn(incoming))
        if (name.starts_with(kPartPrefix) && size > 0) return true;
      return false;
    })) << "the upload never began";
    sender.kill9();
    sender.wait();
    EXPECT_TRUE(eventually([&] { return filesIn(incoming).empty(); }));
    EXPECT_TRUE(stateItems(ravo).empty());
  }
}

}  // namespace
}  // namespace ravo::test
