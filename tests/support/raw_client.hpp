#pragma once
// A blocking TCP client for engine tests: send bytes, read what comes back, see the close.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <string>
#include <string_view>

namespace ravo::test {

class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({boost::asio::ip::address_v4::loopback(), port});
  }

  void send(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

  // Reads until `marker` has arrived (returns everything read so far), the peer closes, or
  // `limit` passes. `closed()` tells which.
  std::string readUntil(std::string_view marker,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (received_.find(marker) == std::string::npos && !closed_ &&
           std::chrono::steady_clock::now() < end) {
      readSome(end);
    }
    return received_;
  }

  // Reads until the peer closes or `limit` passes; true when it closed.
  bool waitForClose(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!closed_ && std::chrono::steady_clock::now() < end) readSome(end);
    return closed_;
  }

  void close() {
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

  const std::string& received() const { return received_; }
  bool closed() const { return closed_; }

 private:
  void readSome(std::chrono::steady_clock::time_point end) {
    char chunk[65536];
    socket_.async_read_some(boost::asio::buffer(chunk),
                            [&](boost::system::error_code ec, std::size_t n) {
                              received_.append(chunk, n);
                              if (ec && ec != boost::asio::error::operation_aborted) closed_ = true;
                            });
    io_.restart();
    io_.run_until(end);
    if (!io_.stopped()) {
      socket_.cancel();
      io_.restart();
      io_.run();
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::string received_;
  bool closed_ = false;
};

}  // namespace ravo::test
