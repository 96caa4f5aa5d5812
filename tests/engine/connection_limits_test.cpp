// Connections that hold descriptors without doing anything: idle keep-alive ones, silent ones,
// slow heads, and one peer holding more than its share. Each group is held by the thousand while
// another client is served, and goes at the (shortened) head limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "http/connection_table.hpp"
#include "http/loopback_client.hpp"
#include "http/reply.hpp"
#include "platform/process.hpp"
#include "test_server.hpp"

namespace ravo::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A blocking loopback connection by its descriptor (thousands of them: no I/O context each).
class Socket {
 public:
  explicit Socket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(Socket&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), connected_(other.connected_) {}
  Socket& operator=(Socket&&) = delete;

  bool connected() const { return connected_; }
  void send(std::string_view bytes) const { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads until `marker` has arrived or the bound passes; what was read.
  std::string readUntil(std::string_view marker, std::chrono::milliseconds bound = 5s) const {
    std::string got;
    const auto end = Clock::now() + bound;
    while (got.find(marker) == std::string::npos && Clock::now() < end) {
      if (!readable(end)) break;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when the server has closed the connection (end of stream or reset) within the bound,
  // having sent nothing more.
  bool closedByServer(Clock::time_point end) const {
    if (!readable(end)) return false;
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

 private:
  bool readable(Clock::time_point end) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) == 1;
  }

  int fd_;
  bool connected_ = false;
};

bool allClosedByServer(const std::vector<Socket>& sockets, Clock::time_point end) {
  for (const auto& s : sockets) {
    if (!s.closedByServer(end)) return false;
  }
  return true;
}

asio::awaitable<void> answer(Exchange& ex) {
  if (ex.request().path == "/wait") {
    // A request that waits (as a state request does) until its client goes.
    asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::hours(1));
    co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return;
  }
  co_await reply(ex, 200, "path=" + ex.request().path);
}

constexpr std::string_view kRequest = "GET /one HTTP/1.1\r\nHost: x\r\n\r\n";

// Each held connection costs the test two descriptors (both ends live in this process).
bool enoughDescriptors(rlim_t wanted) {
  raiseDescriptorLimit();
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur >= wanted;
}

TEST(ConnectionLimits, IdleSilentAndSlowConnectionsGoAtTheHeadLimitWhileOthersAreServed) {
  constexpr int kIdle = 2000, kSilent = 2000, kSlow = 50;
  if (!enoughDescriptors(2 * (kIdle + kSilent + kSlow) + 200)) GTEST_SKIP() << "descriptor limit";
  ServerOptions options;
  // Long enough for a sanitizer build to open them all before the first ones are due.
  options.headerTimeout = 6s;
  // Everything comes from 127.0.0.1 here: no per-peer cap in the way of this test.
  options.connections = std::make_shared<ConnectionTable>(100000);
  TestServer server(answer, options);

  std::vector<Socket> idle, silent, slow;
  for (int i = 0; i < kIdle; ++i) {
    idle.emplace_back(server.port());
    idle.back().send(kRequest);
    ASSERT_NE(idle.back().readUntil("path=/one").find("path=/one"), std::string::npos) << i;
  }
  for (int i = 0; i < kSilent; ++i) silent.emplace_back(server.port());
  for (int i = 0; i < kSlow; ++i) {
    slow.emplace_back(server.port());
    slow.back().send("GET / HTTP/1.1\r\n");
  }
  ASSERT_TRUE(idle.back().connected() && silent.back().connected() && slow.back().connected());
  // The listener takes them from its backlog on its own time.
  const std::size_t all = kIdle + kSilent + kSlow;
  for (int i = 0; i < 500 && options.connections->connections() < all; ++i)
    std::this_thread::sleep_for(10ms);
  const std::size_t held = options.connections->connections();
  EXPECT_EQ(held, all);

  // A slow head keeps trickling in, a field every 100 ms, while another client is served.
  const auto start = Clock::now();
  int served = 0;
  while (Clock::now() - start < 1200ms) {
    for (auto& s : slow) s.send("X-Slow: y\r\n");
    auto r = requestLoopback(server.port(), "GET", "/other", {}, "", 5s);
    served += r && r->body == "path=/other";
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(served, 5);

  const auto bound = Clock::now() + 30s;
  EXPECT_TRUE(allClosedByServer(idle, bound));
  EXPECT_TRUE(allClosedByServer(silent, bound));
  EXPECT_TRUE(allClosedByServer(slow, bound));
  auto r = requestLoopback(server.port(), "GET", "/after", {}, "", 5s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "path=/after");
  std::printf("held %zu connections (%d idle, %d silent, %d slow); %d requests served meanwhile\n",
              held, kIdle, kSilent, kSlow, served);
}

TEST(ConnectionLimits, APeerPastItsShareLosesItsOldestIdleConnectionOrTheNewOne) {
  constexpr std::size_t kShare = 20;
  ServerOptions options;
  options.connections = std::make_shared<ConnectionTable>(kShare);
  TestServer server(answer, options);

  std::vector<Socket> idle;
  for (std::size_t i = 0; i < kShare; ++i) {
    idle.emplace_back(server.port());
    idle.back().send(kRequest);
    ASSERT_NE(idle.back().readUntil("path=/one").find("path=/one"), std::string::npos);
  }
  // One more: the oldest idle one goes, the newcomer is served, the others stay.
  Socket newcomer(server.port());
  newcomer.send(kRequest);
  EXPECT_NE(newcomer.readUntil("path=/one").find("path=/one"), std::string::npos);
  EXPECT_TRUE(idle.front().closedByServer(Clock::now() + 5s));
  EXPECT_FALSE(idle.back().closedByServer(Clock::now() + 200ms));
}

TEST(ConnectionLimits, APeerWhoseConnectionsAreAllBusyHasTheNewOneClosed) {
  constexpr std::size_t kShare = 20;
  ServerOptions options;
  options.connections = std::make_shared<ConnectionTable>(kShare);
  TestServer server(answer, options);

  std::vector<Socket> busy;
  for (std::size_t i = 0; i < kShare; ++i) {
    busy.emplace_back(server.port());
    busy.back().send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  // Every one of them is in a request by now (the table sees them busy).
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end && options.connections->connections() < kShare)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(200ms);
  Socket refused(server.port());
  EXPECT_TRUE(refused.closedByServer(Clock::now() + 5s));
  for (const auto& s : busy) EXPECT_FALSE(s.closedByServer(Clock::now()));
  // Once one of them ends, there is room again.
  busy.pop_back();
  std::this_thread::sleep_for(200ms);
  Socket admitted(server.port());
  admitted.send(kRequest);
  EXPECT_NE(admitted.readUntil("path=/one").find("path=/one"), std::string::npos);
}

}  // namespace
}  // namespace ravo::http
