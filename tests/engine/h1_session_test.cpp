#include "http/server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <thread>

#include "http/loopback_client.hpp"
#include "http/reply.hpp"

namespace ravo::http {
namespace {

TEST(Http1Session, AnswersARequest) {
  asio::io_context io;
  auto acceptor = openListener(io, 0);
  ASSERT_TRUE(acceptor);
  const auto port = acceptor->local_endpoint().port();
  asio::co_spawn(io, serveHttp(std::move(*acceptor), [](Exchange& ex) -> asio::awaitable<void> {
    co_await reply(ex, 200, "hello " + ex.request().path);
  }, {}), asio::detached);
  std::thread server([&] { io.run(); });
  auto r = requestLoopback(port, "GET", "/x", {}, "", std::chrono::seconds(5));
  io.stop();
  server.join();
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello /x");
}

}  // namespace
}  // namespace ravo::http
