// Hostile and broken requests against the running program: it answers each with an error and
// keeps serving; and it ends in order when asked to in the middle of an upload.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/ravo_process.hpp"
#include "support/raw_client.hpp"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Abuse : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ravo.start()) << ravo.errors(); }
  bool stillServes() const { return ravo.curl({ravo.url("/api/ping")}).status == 200; }
  RavoProcess ravo;
};

// The preflight a browser sends for a fetch() with 7,000 custom header names.
std::string preflightOfManyNames() {
  std::string names;
  for (int i = 0; i < 7000; ++i)
    names += (i ? ", x-custom-field-" : "x-custom-field-") + std::to_string(i);
  return "OPTIONS /api/upload HTTP/1.1\r\nHost: x\r\nOrigin: http://elsewhere.example\r\n"
         "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: " +
         names + "\r\n\r\n";
}

TEST_F(Abuse, BadRequestsGetAnErrorAndTheProgramKeepsServing) {
  const std::string key = RavoProcess::kToken;
  struct Case {
    std::string name;
    std::string request;
    std::string status;
  };
  const Case cases[] = {
      {"a 64 KiB field", "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(65535, 'a') + "\r\n\r\n",
       "431"},
      {"7,000 names in a preflight", preflightOfManyNames(), "431"},
      {"a bad request line", "GET / HTTP/1.1 more\r\nHost: x\r\n\r\n", "400"},
      {"two lengths",
       "POST /api/text?k=" + key +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab",
       "400"},
      {"a length and chunks",
       "POST /api/text?k=" + key +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
           "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "400"},
      {"broken chunks",
       "POST /api/text?k=" + key +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
           "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
       "400"},
  };
  for (const auto& c : cases) {
    RawClient client(static_cast<std::uint16_t>(ravo.port));
    client.send(c.request);
    client.waitForClose(20s);
    EXPECT_TRUE(client.received().starts_with("HTTP/1.1 " + c.status + " "))
        << c.name << ": " << client.received().substr(0, 200);
    ASSERT_TRUE(stillServes()) << c.name << "\n" << ravo.errors();
  }
  // The same field over TLS (HTTP/1.1).
  const fs::path field = ravo.root() / "field.txt";
  writeText(field, "X: " + std::string(65535, 'a') + "\n");
  const CurlReply tls = ravo.curl({"-k", "--http1.1", "-H", "@" + field.string(),
                                   "https://127.0.0.1:" + std::to_string(ravo.port + 1) + "/"});
  EXPECT_EQ(tls.status, 431);
  EXPECT_TRUE(stillServes());
  EXPECT_EQ(ravo.stop(), 0) << ravo.errors();
}

TEST_F(Abuse, TerminationDuringAnUploadEndsInOrder) {
  const fs::path big = ravo.root() / "big.bin";
  writeText(big, std::string(64 * 1024 * 1024, 'x'));
  // A phone that sends slowly: the upload would take minutes.
  const fs::path out = ravo.root() / "slow-upload";
  const pid_t upload = spawnProcess(
      {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--limit-rate", "256k", "--interface",
       kPhoneAddress, "-F", "f=@" + big.string(), ravo.keyed("/api/upload")},
      {}, out.string() + ".code", out.string() + ".err");
  ASSERT_GT(upload, 0);
  std::this_thread::sleep_for(1500ms);

  EXPECT_EQ(ravo.stop(), 0) << ravo.errors();
  EXPECT_NE(waitForExit(upload, 20s), 0);  // the connection went before the body was done
  // Nothing of the cut upload is left under a name of its own, and the history is written.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ravo.saveDir() / "Gelenler", ec))
    ADD_FAILURE() << "left behind: " << e.path().filename();
  const auto items = boost::json::parse(readText(ravo.dataDir() / "items.json"));
  EXPECT_TRUE(items.is_object() || items.is_array());
}

}  // namespace
}  // namespace ravo::test
