// The server's TLS stream against Asio's TLS client over a socket pair.
#include "http/tls_stream.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "http/use_tuple.hpp"
#include "tls_test_server.hpp"

// Its own namespace: the unity build joins this file with the other HTTPS tests.
namespace ravo::test::tls_stream {
namespace {

namespace ssl = asio::ssl;
using http::error_code;
using ClientStream = ssl::stream<asio::local::stream_protocol::socket>;
using http::kUseTuple;

// What both ends are built from. The client verifies nothing, so the self-signed certificate needs
// no trust anchor here.
struct Contexts {
  TestCertificate certificate;
  ssl::context server{ssl::context::tls_server};
  ssl::context client{ssl::context::tls_client};
  Contexts() {
    EXPECT_FALSE(certificate.install(server.native_handle()));
    client.set_verify_mode(ssl::verify_none);
  }
};

// Made on first use and shared by every Connection, so the key is generated once per process.
Contexts& contexts() {
  static Contexts made;
  return made;
}

// Both ends on one I/O context; run() drives the coroutines given to spawn() to their end.
class Connection {
 public:
  Connection() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // The descriptor is a Unix socket, though TlsStream holds a TCP one: the protocol given to
    // assign() is only recorded, and stream reads and writes work the same. From here the sockets
    // own the descriptors and close them.
    server.next_layer().assign(asio::ip::tcp::v4(), fds[0]);
    client.next_layer().assign(asio::local::stream_protocol(), fds[1]);
  }

  // Only queues the coroutine; nothing runs before run(). Lambdas passed here capture locals by
  // reference, so run() has to finish before those locals go.
  template <class Coroutine>
  void spawn(Coroutine coroutine) {
    // Rethrowing carries an exception out of io.run() into the test body; it would otherwise be
    // lost.
    asio::co_spawn(io, std::move(coroutine), [](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
    });
  }
  void run() {
    // A context that ran out of work stays stopped, so without this each run() after the first
    // would return at once.
    io.restart();
    io.run();
  }
  // Both handshakes; the server's result.
  error_code handshake() {
    error_code serverEc, clientEc;
    // Each side waits for the other's messages, so both coroutines must be queued before run();
    // the single thread then alternates between them.
    spawn([&]() -> asio::awaitable<void> {
      std::tie(serverEc) = co_await server.async_handshake(kUseTuple);
    });
    spawn([&]() -> asio::awaitable<void> {
      std::tie(clientEc) = co_await client.async_handshake(ssl::stream_base::client, kUseTuple);
    });
    run();
    EXPECT_FALSE(clientEc) << clientEc.message();
    return serverEc;
  }

  // Declared before the streams so that it is destroyed after them: their sockets need a living
  // context.
  asio::io_context io;
  http::TlsStream server{asio::ip::tcp::socket(io), contexts().server.native_handle()};
  ClientStream client{io, contexts().client};
};

// Repeatable pseudo-random bytes: the same seed gives the same string, and different seeds make
// swapped or misplaced pieces show. The arithmetic wraps modulo 2^32.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes the top byte, since the low bits of such a generator repeat after very short periods.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Reads until the end of the stream; the error that ended it.
asio::awaitable<error_code> readAll(http::TlsStream& stream, std::string& into) {
  std::vector<char> buffer(40000);  // not a multiple of a record
  for (;;) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(buffer), kUseTuple);
    // Appends before looking at the error, so bytes delivered together with it are kept.
    into.append(buffer.data(), n);
    if (ec) co_return ec;
  }
}

TEST(TlsStreamTest, BulkBytesArriveIntactBothWaysAndAnIdleStreamHoldsNoRecordBuffers) {
  Connection c;
  ASSERT_FALSE(c.handshake());
  // 5 MiB, or 320 full records of 16,384 bytes.
  const std::string upload = pattern(5 << 20, 1);
  std::string received(upload.size(), '\0');
  c.spawn([&]() -> asio::awaitable<void> {
    auto [ec, n] = co_await asio::async_read(c.server, asio::buffer(received), kUseTuple);
    EXPECT_FALSE(ec) << ec.message();
  });
  c.spawn([&]() -> asio::awaitable<void> {
    auto [ec, n] = co_await asio::async_write(c.client, asio::buffer(upload), kUseTuple);
    EXPECT_FALSE(ec) << ec.message();
  });
  c.run();
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes.
  EXPECT_TRUE(received == upload);

  // Downloads written as gathers of small and large pieces, read by the client.
  const std::vector<std::vector<std::size_t>> gathers = {
      {5, 16384, 3}, {16000, 1000, 1 << 20, 7}, {3 << 20}, std::vector<std::size_t>(40, 100)};
  // The sizes straddle the 16,384-byte record limit in different ways: 5 + 16384 + 3 is 8 bytes
  // over it, 16000 + 1000 crosses it inside the second piece, and 40 pieces of 100 would fit in
  // one record.
  for (const auto& sizes : gathers) {
    std::string expected;
    std::vector<std::string> pieces;
    for (std::size_t size : sizes) {
      // Seeds run from 2 upwards within a gather, so no two pieces share their bytes.
      pieces.push_back(pattern(size, static_cast<unsigned>(pieces.size() + 2)));
      expected += pieces.back();
    }
    std::string got(expected.size(), '\0');
    c.spawn([&]() -> asio::awaitable<void> {
      std::vector<asio::const_buffer> buffers;
      // These buffers only point into pieces, which must stay unchanged until run() returns.
      for (const auto& piece : pieces) buffers.push_back(asio::buffer(piece));
      auto [ec, n] = co_await asio::async_write(c.server, buffers, kUseTuple);
      EXPECT_FALSE(ec);
      EXPECT_EQ(n, expected.size());
    });
    c.spawn([&]() -> asio::awaitable<void> {
      auto [ec, n] = co_await asio::async_read(c.client, asio::buffer(got), kUseTuple);
      EXPECT_FALSE(ec);
    });
    c.run();
    EXPECT_TRUE(got == expected) << "gather of " << sizes.size() << " pieces";
  }

  // After the bulk, a small exchange; then, waiting for the peer, the stream holds no buffers.
  std::size_t heldWhileWaiting = 0;
  c.spawn([&]() -> asio::awaitable<void> {
    std::string reply = "pong";
    auto [ec, n] = co_await asio::async_write(c.server, asio::buffer(reply), kUseTuple);
    EXPECT_FALSE(ec);
    std::array<char, 16> buffer;
    // Returns with what has arrived rather than filling all 16 bytes, so the 4-byte message
    // completes it.
    std::tie(ec, n) = co_await c.server.async_read_some(asio::buffer(buffer), kUseTuple);
    EXPECT_EQ(std::string(buffer.data(), n), "last");
  });
  c.spawn([&]() -> asio::awaitable<void> {
    std::array<char, 4> buffer;
    auto [ec, n] = co_await asio::async_read(c.client, asio::buffer(buffer), kUseTuple);
    EXPECT_EQ(std::string(buffer.data(), n), "pong");
    // Sampled before "last" is sent, so the server's read cannot have completed yet. Both ends run
    // on one thread, so no lock is needed.
    heldWhileWaiting = c.server.bufferedCapacity();
    std::tie(ec, n) = co_await asio::async_write(c.client, asio::buffer("last", 4), kUseTuple);
  });
  c.run();
  EXPECT_EQ(heldWhileWaiting, 0u);
}

TEST(TlsStreamTest, ShutdownExchangesCloseNotifyWithThePeer) {
  Connection c;
  ASSERT_FALSE(c.handshake());
  // The fault values make a shutdown that never completes fail the test; clientReadEc may start
  // empty because eof is expected of it.
  error_code serverEc = asio::error::fault, clientReadEc, clientEc = asio::error::fault;
  c.spawn([&]() -> asio::awaitable<void> {
    std::tie(serverEc) = co_await c.server.async_shutdown(kUseTuple);
  });
  c.spawn([&]() -> asio::awaitable<void> {
    std::array<char, 64> buffer;
    // The client reads the server's close first and only then sends its own, which the server's
    // pending shutdown waits for.
    auto [ec, n] = co_await c.client.async_read_some(asio::buffer(buffer), kUseTuple);
    clientReadEc = ec;
    std::tie(clientEc) = co_await c.client.async_shutdown(kUseTuple);
  });
  c.run();
  EXPECT_EQ(clientReadEc, asio::error::eof);  // the server's close_notify
  EXPECT_FALSE(clientEc) << clientEc.message();
  EXPECT_FALSE(serverEc) << serverEc.message();  // and the client's answer
}

// TLS 1.2 application data record header: type 23, version 3.3, length.
std::string recordHeader(std::uint16_t length) {
  // The braces choose the list of characters, giving five bytes. A length of 1000 is 0x03E8, so
  // the last two are 0x03 and 0xE8.
  return std::string{23, 3, 3, static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
}

struct BrokenPeerCase {
  const char* name;
  std::string raw;  // written under the TLS layer after the handshake, then the client closes
  bool ssl;         // a TLS error (its text names the fault) rather than the connection's end
};

class TlsStreamBrokenPeerTest : public ::testing::TestWithParam<BrokenPeerCase> {};

TEST_P(TlsStreamBrokenPeerTest, ReadsEndWithAClearError) {
  Connection c;
  ASSERT_FALSE(c.handshake());
  const auto& param = GetParam();
  std::string received;
  error_code ended;
  c.spawn([&]() -> asio::awaitable<void> { ended = co_await readAll(c.server, received); });
  c.spawn([&]() -> asio::awaitable<void> {
    auto [ec, n] = co_await asio::async_write(c.client, asio::buffer("before", 6), kUseTuple);
    // Writing to next_layer() bypasses TLS, so the server meets these bytes where it expects a
    // record. The awaited write before it keeps "before" ahead of them.
    std::tie(ec, n) =
        co_await asio::async_write(c.client.next_layer(), asio::buffer(param.raw), kUseTuple);
    // Closes only the sending direction: the server sees the end of input, yet can still write to
    // the client.
    c.client.next_layer().shutdown(asio::socket_base::shutdown_send);
  });
  c.run();
  EXPECT_EQ(received, "before");
  if (param.ssl) {
    EXPECT_EQ(ended.category(), asio::error::get_ssl_category()) << ended.message();
    EXPECT_FALSE(ended.message().empty());
  } else {
    // An end without close_notify must differ from the plain eof of an orderly close, or cut data
    // would pass for complete.
    EXPECT_EQ(ended, ssl::error::stream_truncated) << ended.message();
  }
  if (!param.ssl) return;
  // After a TLS error the stream stays failed: a write reports it rather than sending.
  error_code writeEc;
  c.spawn([&]() -> asio::awaitable<void> {
    std::tie(writeEc, std::ignore) =
        co_await asio::async_write(c.server, asio::buffer("x", 1), kUseTuple);
  });
  c.run();
  EXPECT_EQ(writeEc, ended);
}

// closedMidRecord announces 1000 bytes but brings 10, so the end falls inside a record.
// garbageRecord brings all 64 it announces, so the record is complete and fails on its content
// instead.
INSTANTIATE_TEST_SUITE_P(
    Peers, TlsStreamBrokenPeerTest,
    ::testing::Values(BrokenPeerCase{"closedWithoutCloseNotify", "", false},
                      BrokenPeerCase{"closedMidRecord", recordHeader(1000) + pattern(10, 9), false},
                      BrokenPeerCase{"garbageRecord", recordHeader(64) + pattern(64, 7), true},
                      BrokenPeerCase{"notTlsAtAll", "GET / HTTP/1.1\r\n\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TlsStreamTest, AHandshakeWithAPeerThatSpeaksNoTlsFailsWithTheReason) {
  Connection c;
  error_code serverEc;
  c.spawn([&]() -> asio::awaitable<void> {
    std::tie(serverEc) = co_await c.server.async_handshake(kUseTuple);
  });
  c.spawn([&]() -> asio::awaitable<void> {
    // The client socket stays open after these 18 bytes, so the handshake has to fail on what it
    // read, not on the connection's end.
    co_await asio::async_write(c.client.next_layer(), asio::buffer("GET / HTTP/1.1\r\n\r\n", 18),
                               kUseTuple);
  });
  c.run();
  EXPECT_EQ(serverEc.category(), asio::error::get_ssl_category());
  EXPECT_NE(serverEc.message().find("http request"), std::string::npos) << serverEc.message();
}

}  // namespace
}  // namespace ravo::test::tls_stream
