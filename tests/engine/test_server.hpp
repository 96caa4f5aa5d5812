#pragma once
// A plain HTTP listener on a free loopback port, served on its own thread, for engine tests.
#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "http/server.hpp"

namespace ravo::http {

// A listener on a free loopback port, served on its own thread.
class TestServer {
 public:
  explicit TestServer(Handler handler, ServerOptions options = {}) {
    auto acceptor = openListener(io_, 0);
    EXPECT_TRUE(acceptor);
    port_ = acceptor->local_endpoint().port();
    asio::co_spawn(io_, serveHttp(std::move(*acceptor), std::move(handler), options),
                   asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TestServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  asio::io_context io_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace ravo::http
