#include "app/single_instance.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <thread>

#include "http/reply.hpp"
#include "http/server.hpp"

namespace ravo {
namespace {

TEST(SendPathsBody, RelativePathsBecomeTheSendersAbsolutePaths) {
  EXPECT_EQ(sendPathsBody({"a.txt", "/abs/b c.txt", "sub/../d"}, "/home/u/work"),
            R"({"paths":["/home/u/work/a.txt","/abs/b c.txt","/home/u/work/sub/../d"]})");
  EXPECT_EQ(sendPathsBody({}, "/x"), R"({"paths":[]})");
}

// A server on a free port answering the identification route with the given body.
class PingServer {
 public:
  explicit PingServer(std::string body) {
    auto acceptor = http::openListener(io_, 0);
    port = acceptor->local_endpoint().port();
    boost::asio::co_spawn(
        io_,
        http::serveHttp(std::move(*acceptor),
                        [body](http::Exchange& ex) -> boost::asio::awaitable<void> {
                          co_await http::reply(ex, 200, body);
                        },
                        {}),
        boost::asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~PingServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port = 0;

 private:
  boost::asio::io_context io_;
  std::thread thread_;
};

TEST(AlreadyRunning, OnlyThisProgramsAnswerCounts) {
  for (auto [body, running] : {std::pair{R"({"app":"ravo","host":"ravo.local","pc":"x"})", true},
                               {R"({"app":"other"})", false},
                               {"<html>not json</html>", false},
                               {R"(["app","ravo"])", false}}) {
    PingServer server(body);
    EXPECT_EQ(alreadyRunning(server.port), running) << body;
  }
  std::uint16_t freePort;
  {
    PingServer gone("");
    freePort = gone.port;
  }
  EXPECT_FALSE(alreadyRunning(freePort));
}

}  // namespace
}  // namespace ravo
