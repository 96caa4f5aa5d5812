/*
 * Tests how a start finds out whether the program is already running. A small HTTP server on a
 * thread of its own gives a chosen answer, and alreadyRunning() judges it with the secret stored
 * in the data folder. The JSON body that carries file paths is checked on its own, without a
 * server.
 */
#include "app/single_instance.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <functional>
#include <thread>

#include "http/reply.hpp"
#include "http/server.hpp"
#include "support/temp_folder.hpp"
#include "util/digest.hpp"

namespace ravo {
namespace {

TEST(SendPathsBody, RelativePathsBecomeTheSendersAbsolutePaths) {
  // Relative paths are joined to the folder but not normalised, so sub/../d keeps its dots.
  EXPECT_EQ(sendPathsBody({"a.txt", "/abs/b c.txt", "sub/../d"}, "/home/u/work"),
            R"({"paths":["/home/u/work/a.txt","/abs/b c.txt","/home/u/work/sub/../d"]})");
  EXPECT_EQ(sendPathsBody({}, "/x"), R"({"paths":[]})");
  // A Latin-1 name cannot spoil the whole body: only that path is marked.
  EXPECT_EQ(sendPathsBody({"/a/caf\xe9.txt", "/a/b.txt"}, "/x"),
            "{\"paths\":[\"/a/caf\xef\xbf\xbd.txt\",\"/a/b.txt\"]}");
}

// A server on a free port answering every request with `answer(query)`.
class PingServer {
 public:
  explicit PingServer(std::function<std::string(std::string_view)> answer) {
    auto acceptor = http::openListener(io_, 0);
    // The system picked the port, and it has to be read here because the acceptor is moved away
    // below.
    port = acceptor->local_endpoint().port();
    boost::asio::co_spawn(
        io_,
        http::serveHttp(std::move(*acceptor),
                        [answer](http::Exchange& ex) -> boost::asio::awaitable<void> {
                          co_await http::reply(ex, 200, answer(ex.request().rawQuery));
                        },
                        {}),
        boost::asio::detached);
    // Started last, when the port is known and the server coroutine is already queued.
    thread_ = std::thread([this] { io_.run(); });
  }
  ~PingServer() {
    // stop() makes run() return, which join() waits for; destroying a thread that is still
    // joinable would end the process.
    io_.stop();
    thread_.join();
  }
  std::uint16_t port = 0;

 private:
  boost::asio::io_context io_;
  std::thread thread_;
};

// Only this program, holding the secret of this data folder, counts as the running instance.
TEST(AlreadyRunning, OnlyAProvenInstanceCounts) {
  test::TempFolder data;
  const std::string secret = writeInstanceSecret(data.path());
  ASSERT_EQ(secret.size(), 64u);
  EXPECT_EQ(std::filesystem::status(data.path() / "instance-secret").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Signs everything after "c=" up to the end of the query, so the answer is right only for the
  // value sent with that request.
  auto proving = [](std::string key) {
    return [key](std::string_view query) {
      const auto c = query.substr(query.find("c=") + 2);
      return R"({"app":"ravo","host":"ravo.local","pc":"x","proof":")" + hmacSha256Hex(key, c) +
             "\"}";
    };
  };
  auto fixed = [](std::string body) { return [body](std::string_view) { return body; }; };
  // A wrong proof and a missing one both give Unproven, as the answer still names the app. Another
  // app, or anything but a JSON object, gives None.
  const struct {
    std::function<std::string(std::string_view)> answer;
    RunningInstance expected;
  } cases[] = {
      {proving(secret), RunningInstance::Proven},
      {proving("another secret"), RunningInstance::Unproven},
      {fixed(R"({"app":"ravo","host":"ravo.local","pc":"x"})"), RunningInstance::Unproven},
      {fixed(R"({"app":"other"})"), RunningInstance::None},
      {fixed("<html>not json</html>"), RunningInstance::None},
      {fixed(R"(["app","ravo"])"), RunningInstance::None},
  };
  for (const auto& c : cases) {
    PingServer server(c.answer);
    EXPECT_EQ(alreadyRunning(server.port, data.path()), c.expected);
  }
  std::uint16_t freePort;
  {
    // The server is gone at the end of this block, so its port is one where nothing listens any
    // more.
    PingServer gone(fixed(""));
    freePort = gone.port;
  }
  EXPECT_EQ(alreadyRunning(freePort, data.path()), RunningInstance::None);
}

}  // namespace
}  // namespace ravo
