// New TLS handshakes per second against a server on 127.0.0.1: CONNECTIONS loops, each
// connecting, completing a full handshake (no session resumption, ALPN "h2"), closing, and again,
// for SECONDS; spread over THREADS client threads.
//
// usage: handshakes PORT [SECONDS] [CONNECTIONS] [THREADS]   prints handshakes per second
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Measures by running many independent connect-and-handshake coroutines until one shared deadline.
// main spreads the coroutines over the io_contexts before any thread starts, so each run() finds
// its work queued and returns once its own loops have ended. The threads share only the TLS
// context and the two counters, and joining them makes the totals final before they are printed.
std::atomic<long> completed{0};
std::atomic<long> failed{0};

asio::awaitable<void> loop(asio::ssl::context& context, tcp::endpoint server,
                           Clock::time_point end) {
  const auto executor = co_await asio::this_coro::executor;
  constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
  // The deadline is tested only between rounds: an attempt begun just before it still runs to its
  // end and is counted.
  while (Clock::now() < end) {
    // A TLS stream serves one connection, so each round builds a new one; its destructor closes
    // the socket, also on the failure path.
    asio::ssl::stream<tcp::socket> stream(executor, context);
    auto [connectError] = co_await stream.next_layer().async_connect(server, kUseTuple);
    if (connectError) {
      ++failed;
      continue;
    }
    stream.next_layer().set_option(tcp::no_delay(true));
    auto [handshakeError] =
        co_await stream.async_handshake(asio::ssl::stream_base::client, kUseTuple);
    ++(handshakeError ? failed : completed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: handshake_load PORT [SECONDS] [CONNECTIONS] [THREADS]\n");
    return 2;
  }
  const tcp::endpoint server(asio::ip::make_address_v4("127.0.0.1"),
                             static_cast<unsigned short>(std::stoi(argv[1])));
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
  const int connections = argc > 3 ? std::stoi(argv[3]) : 32;
  const int threads = argc > 4 ? std::stoi(argv[4]) : 4;

  asio::ssl::context context(asio::ssl::context::tls_client);
  SSL_CTX_set_session_cache_mode(context.native_handle(), SSL_SESS_CACHE_OFF);
  // ALPN lists put a length byte before each name: 2, then the two letters.
  static const unsigned char kAlpn[] = {2, 'h', '2'};
  SSL_CTX_set_alpn_protos(context.native_handle(), kAlpn, sizeof kAlpn);

  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < threads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
  // The remainder deals the loops out in turn: 32 connections over 4 threads put 8 on each
  // context.
  for (int i = 0; i < connections; ++i)
    asio::co_spawn(*ios[i % threads], loop(context, server, end), asio::detached);
  std::vector<std::thread> pool;
  for (auto& io : ios) pool.emplace_back([&io] { io->run(); });
  for (auto& t : pool) t.join();
  // Whole-number division by the requested time: 1999 handshakes in 10 seconds print 199.
  std::printf("%ld\n", completed.load() / seconds);
  if (failed) std::fprintf(stderr, "%ld handshakes failed\n", failed.load());
  return 0;
}
