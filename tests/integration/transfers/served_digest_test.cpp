// The SHA-256 of outgoing files, taken the first time a download serves them whole: over plain
// HTTP/1.1 (sendfile), HTTPS/1.1 and HTTP/2; never from a HEAD, a part or a download cut off;
// forgotten when the file changes.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <boost/json/parse.hpp>

#include "support/eventually.hpp"
#include "support/ravo_process.hpp"
#include "support/test_bytes.hpp"
#include "util/digest.hpp"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Larger than what loopback's socket buffers and an HTTP/2 window hold together, so that a
// client that stops reading leaves the server with bytes it cannot send.
constexpr std::size_t kFileSize = 48 << 20;

class ServedDigest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ravo.start()) << ravo.errors(); }

  boost::json::object itemById(const std::string& id) {
    const auto state = boost::json::parse(ravo.curl({ravo.keyed("/api/state")}).body);
    for (const auto& i : state.at("items").as_array())
      if (i.at("id").as_string() == id) return i.as_object();
    return {};
  }
  std::string digestOf(const std::string& id) {
    const auto item = itemById(id);
    const auto* sha = item.if_contains("sha256");
    return sha ? std::string(sha->as_string()) : "";
  }
  // Offers a PC file to the phone in place, as Send To does; its item's id.
  std::string offer(const fs::path& file) {
    const auto reply =
        ravo.curl({"-H", "Content-Type: application/json", "--data",
                   R"({"paths":[")" + file.string() + R"("]})", ravo.keyed("/api/sendpaths")});
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto state = boost::json::parse(ravo.curl({ravo.keyed("/api/state")}).body);
    return std::string(state.at("items").as_array().at(0).at("id").as_string());
  }

  RavoProcess ravo;
};

TEST_F(ServedDigest, TakenOnlyFromAWholeDownloadOnEveryProtocol) {
  const std::string bytes = randomBytes(kFileSize, 3);
  const fs::path file = ravo.root() / "pc" / "film.bin";
  writeText(file, bytes);
  const std::string key = "?k=" + std::string(RavoProcess::kToken);
  struct Protocol {
    std::vector<std::string> flags;
    std::string base;
    std::vector<std::string> whole;  // how the whole file is asked for
  };
  const std::string plain = "http://127.0.0.1:" + std::to_string(ravo.port);
  const std::string secure = "https://127.0.0.1:" + std::to_string(ravo.port + 1);
  const std::vector<Protocol> protocols = {
      {{"--http1.1"}, plain, {}},
      {{"--http1.1", "-k"}, secure, {"-r", "0-"}},
      {{"--http2", "-k"}, secure, {}},
  };
  for (const Protocol& p : protocols) {
    SCOPED_TRACE(p.flags[0] + " " + p.base);
    const std::string id = offer(file);
    const std::string url = p.base + "/f/" + id + key;
    auto get = [&](std::vector<std::string> extra) {
      std::vector<std::string> args = p.flags;
      args.insert(args.end(), extra.begin(), extra.end());
      args.push_back(url);
      return ravo.curl(args);
    };
    EXPECT_EQ(get({"-I"}).status, 200);
    EXPECT_EQ(get({"-r", "0-99"}).status, 206);
    EXPECT_EQ(get({"-r", "1-"}).status, 206);
    // A client that reads slowly and gives up after a second.
    get({"--limit-rate", "1M", "--max-time", "1"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(digestOf(id), "") << "no digest from a HEAD, a part or a download cut off";

    const CurlReply whole = get(p.whole);
    EXPECT_EQ(whole.status, p.whole.empty() ? 200 : 206);
    ASSERT_TRUE(whole.body == bytes);
    EXPECT_TRUE(eventually([&] { return digestOf(id) == sha256Of(bytes); })) << digestOf(id);
  }
}

// A file offered in place belongs to the user: when it changes, its digest goes, both on the
// next download (which takes the new one) and at the next start.
TEST_F(ServedDigest, ForgottenWhenTheFileChanges) {
  const fs::path file = ravo.root() / "pc" / "notes.txt";
  writeText(file, "first words");
  const std::string id = offer(file);
  const std::string url = ravo.keyed("/f/" + id);
  EXPECT_EQ(ravo.curl({url}).body, "first words");
  EXPECT_TRUE(eventually([&] { return digestOf(id) == sha256Of("first words"); }));

  writeText(file, "second, longer words");
  EXPECT_EQ(ravo.curl({url}).body, "second, longer words");
  EXPECT_TRUE(eventually([&] { return digestOf(id) == sha256Of("second, longer words"); }));
  EXPECT_EQ(itemById(id).at("size").as_int64(), 20);

  // Same size, another time: only the time shows the change.
  writeText(file, "SECOND, longer words");
  const timeval later[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimes(file.c_str(), later), 0);
  EXPECT_EQ(ravo.stop(), 0);
  ASSERT_TRUE(ravo.start());
  EXPECT_EQ(digestOf(id), "");
  EXPECT_EQ(ravo.curl({"-r", "0-5", url}).body, "SECOND");
  EXPECT_EQ(digestOf(id), "");
  EXPECT_EQ(ravo.curl({url}).body, "SECOND, longer words");
  EXPECT_TRUE(eventually([&] { return digestOf(id) == sha256Of("SECOND, longer words"); }));
  EXPECT_EQ(ravo.stop(), 0);
  const std::string stored = readText(ravo.dataDir() / "items.json");
  EXPECT_NE(stored.find(sha256Of("SECOND, longer words")), std::string::npos) << stored;
}

// A copy in "Giden" from an older history, which lacks a digest, gets one when served.
TEST(ServedDigestOfCopies, OutgoingCopyWithoutOneGetsIt) {
  RavoProcess ravo;
  const fs::path copy = ravo.saveDir() / "Giden" / "eski.txt";
  writeText(copy, "an older copy");
  writeText(ravo.dataDir() / "items.json",
            R"([{"id":"old1","kind":"file","dir":"out","name":"eski.txt","size":13,"time":1,)"
            R"("path":")" +
                copy.string() + R"(","ref":false}])");
  ASSERT_TRUE(ravo.start());
  EXPECT_EQ(ravo.curl({"--http2", "-k",
                       "https://127.0.0.1:" + std::to_string(ravo.port + 1) +
                           "/f/old1?k=" + RavoProcess::kToken})
                .body,
            "an older copy");
  EXPECT_TRUE(eventually([&] {
    return ravo.curl({ravo.keyed("/api/state")}).body.find(sha256Of("an older copy")) !=
           std::string::npos;
  }));
}

}  // namespace
}  // namespace ravo::test
