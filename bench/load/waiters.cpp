// Many clients waiting on the state route at once, answered by one change: opens COUNT waiting
// requests (plain HTTP/1.1 or HTTPS/1.1 with one connection each, or HTTP/2 with 100 streams per
// connection), reads the server's resident memory while they wait, makes one change (a text for
// the phone, over a fresh loopback connection) and times the last reply after it.
//
// usage: waiters PROTO PORT KEY SERVER_PID COUNT SOURCE
//   PROTO h1 | tls | h2 (PORT is then the HTTPS port; the change always goes to PORT-1 for tls/h2)
//   SOURCE the first of 64 consecutive local addresses the waiters connect from, in turn
//   (127.0.0.1,
//          or an address of a /24 on lo): the server admits only so many connections per peer
// prints one line of JSON: count, answered, lastMs (change to last reply), wakeCpuMs (the server's
// CPU time from the change to the last reply), idleKiB, waitingKiB
#include <nghttp2/nghttp2.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using TlsStream = asio::ssl::stream<tcp::socket>;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr int kStreamsPerConnection = 100;
constexpr unsigned kSources = 64;
constexpr int kThreads = 4;
constexpr int kConnectsInFlightPerThread = 64;

namespace {

struct Target {
  std::string proto;
  tcp::endpoint server;
  asio::ip::address_v4 source;
  std::string path;  // the waiting request's target
};

std::atomic<long> answered{0};
std::atomic<long> failed{0};
std::atomic<long> sent{0};
// Requests written by the connections of the calling thread (each thread runs its own io_context).
thread_local int sentHere = 0;
std::atomic<long long> lastAnswerNs{0};

void noteAnswer(long count = 1) {
  const long long now = Clock::now().time_since_epoch().count();
  long long seen = lastAnswerNs.load();
  while (seen < now && !lastAnswerNs.compare_exchange_weak(seen, now)) {
  }
  answered += count;
}

// A waiter keeps its connection once answered, as a phone does for its next request: the timed
// window holds the replies, not the client's and the server's teardown of thousands of
// connections (the server's side of that is one closed connection at a time, in any order).
template <class Stream>
asio::awaitable<void> keepOpen(Stream&) {
  asio::steady_timer forever(co_await asio::this_coro::executor, Clock::time_point::max());
  co_await forever.async_wait(kUseTuple);
}

// CPU time the server's threads have had, in nanoseconds.
long long serverCpuNs(const std::string& pid) {
  long long total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
    std::ifstream stat(task.path() / "schedstat");
    long long onCpu = 0;
    if (stat >> onCpu) total += onCpu;
  }
  return total;
}

long residentKiB(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

std::string request(const std::string& method, const std::string& target,
                    const std::string& body = "") {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!body.empty())
    r +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

// One blocking exchange on a fresh loopback connection; the reply's body.
std::string roundTrip(unsigned short port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), port});
  asio::write(socket, asio::buffer(bytes));
  asio::streambuf in;
  boost::system::error_code ec;
  asio::read(socket, in, ec);  // the server closes after a reply to "Connection: close"
  std::string all(asio::buffers_begin(in.data()), asio::buffers_end(in.data()));
  const auto at = all.find("\r\n\r\n");
  return at == std::string::npos ? "" : all.substr(at + 4);
}

template <class Socket>
asio::awaitable<bool> connectFrom(Socket& socket, const Target& target) {
  boost::system::error_code ec;
  socket.open(target.server.protocol(), ec);
  static std::atomic<unsigned> turn{0};
  const auto source = asio::ip::address_v4(target.source.to_uint() + turn++ % kSources);
  if (!ec) socket.bind({source, 0}, ec);
  if (ec) co_return false;
  auto [connectError] = co_await socket.async_connect(target.server, kUseTuple);
  if (connectError) co_return false;
  socket.set_option(tcp::no_delay(true), ec);
  co_return true;
}

// Reads one HTTP/1.1 reply (head and Content-Length body).
template <class Stream>
asio::awaitable<bool> readReply(Stream& stream) {
  asio::streambuf in;
  auto [ec, headLength] = co_await asio::async_read_until(stream, in, "\r\n\r\n", kUseTuple);
  if (ec) co_return false;
  const std::string head(asio::buffers_begin(in.data()),
                         asio::buffers_begin(in.data()) + static_cast<long>(headLength));
  std::size_t length = 0;
  if (const auto at = head.find("Content-Length: "); at != std::string::npos)
    length = std::stoul(head.substr(at + 16));
  const std::size_t have = in.size() - headLength;
  if (have < length) {
    auto [bodyError, n] =
        co_await asio::async_read(stream, in, asio::transfer_exactly(length - have), kUseTuple);
    if (bodyError) co_return false;
  }
  co_return true;
}

asio::awaitable<void> waitPlain(Target target) {
  tcp::socket socket(co_await asio::this_coro::executor);
  const bool connected = co_await connectFrom(socket, target);
  if (!connected) {
    ++failed, ++sent, ++sentHere;
    co_return;
  }
  const std::string out = request("GET", target.path);
  auto [writeError, n] = co_await asio::async_write(socket, asio::buffer(out), kUseTuple);
  ++sent, ++sentHere;
  if (writeError) {
    ++failed;
    co_return;
  }
  const bool replied = co_await readReply(socket);
  replied ? noteAnswer() : void(++failed);
  if (replied) co_await keepOpen(socket);
}

asio::awaitable<bool> secureConnect(TlsStream& stream, const Target& target) {
  const bool connected = co_await connectFrom(stream.next_layer(), target);
  if (!connected) co_return false;
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::client, kUseTuple);
  co_return !ec;
}

asio::awaitable<void> waitTls(asio::ssl::context& context, Target target) {
  TlsStream stream(co_await asio::this_coro::executor, context);
  const bool connected = co_await secureConnect(stream, target);
  if (!connected) {
    ++failed, ++sent, ++sentHere;
    co_return;
  }
  const std::string out = request("GET", target.path);
  auto [writeError, n] = co_await asio::async_write(stream, asio::buffer(out), kUseTuple);
  ++sent, ++sentHere;
  if (writeError) {
    ++failed;
    co_return;
  }
  const bool replied = co_await readReply(stream);
  replied ? noteAnswer() : void(++failed);
  if (replied) co_await keepOpen(stream);
}

// One HTTP/2 connection carrying `streams` waiting requests.
struct H2Client {
  nghttp2_session* session = nullptr;
  int open = 0;
  ~H2Client() { nghttp2_session_del(session); }

  static int onClose(nghttp2_session*, int32_t, uint32_t errorCode, void* self) {
    auto* client = static_cast<H2Client*>(self);
    --client->open;
    errorCode == NGHTTP2_NO_ERROR ? noteAnswer() : void(++failed);
    return 0;
  }
};

nghttp2_nv header(const char* name, const std::string& value) {
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(name)),
          reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), std::strlen(name),
          value.size(), NGHTTP2_NV_FLAG_NONE};
}

asio::awaitable<bool> flush(TlsStream& stream, nghttp2_session* session) {
  for (;;) {
    const uint8_t* data = nullptr;
    const auto length = nghttp2_session_mem_send(session, &data);
    if (length < 0) co_return false;
    if (length == 0) co_return true;
    auto [ec, n] = co_await asio::async_write(
        stream, asio::buffer(data, static_cast<std::size_t>(length)), kUseTuple);
    if (ec) co_return false;
  }
}

asio::awaitable<void> waitH2(asio::ssl::context& context, Target target, int streams) {
  TlsStream stream(co_await asio::this_coro::executor, context);
  const bool connected = co_await secureConnect(stream, target);
  if (!connected) {
    failed += streams, sent += streams, sentHere += 1;
    co_return;
  }
  H2Client client;
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, H2Client::onClose);
  nghttp2_session_client_new(&client.session, callbacks, &client);
  nghttp2_session_callbacks_del(callbacks);
  nghttp2_submit_settings(client.session, NGHTTP2_FLAG_NONE, nullptr, 0);
  const std::string method = "GET", scheme = "https", authority = "127.0.0.1";
  const nghttp2_nv headers[] = {header(":method", method), header(":scheme", scheme),
                                header(":authority", authority), header(":path", target.path)};
  for (int i = 0; i < streams; ++i) {
    if (nghttp2_submit_request(client.session, nullptr, headers, std::size(headers), nullptr,
                               nullptr) > 0)
      ++client.open;
  }
  failed += streams - client.open;
  bool ok = co_await flush(stream, client.session);
  sent += streams, sentHere += 1;
  std::vector<uint8_t> buffer(16384);
  while (ok && client.open > 0) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(buffer), kUseTuple);
    ok = !ec && nghttp2_session_mem_recv(client.session, buffer.data(), n) >= 0;
    if (ok) ok = co_await flush(stream, client.session);
  }
  failed += client.open;
  if (ok) co_await keepOpen(stream);
}

// Starts this thread's share of waiting connections, a few connects at a time so that the
// server's accept backlog does not overflow into SYN retries.
asio::awaitable<void> spawnShare(asio::ssl::context& context, Target target, int connections,
                                 int streamsEach) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer pause(executor);
  for (int started = 0; started < connections; ++started) {
    while (started - sentHere >= kConnectsInFlightPerThread) {
      pause.expires_after(std::chrono::milliseconds(1));
      co_await pause.async_wait(kUseTuple);
    }
    if (target.proto == "h1") {
      asio::co_spawn(executor, waitPlain(target), asio::detached);
    } else if (target.proto == "tls") {
      asio::co_spawn(executor, waitTls(context, target), asio::detached);
    } else {
      asio::co_spawn(executor, waitH2(context, target, streamsEach), asio::detached);
    }
  }
}

std::string versionOf(const std::string& state) {
  const auto at = state.rfind("\"v\":");
  if (at == std::string::npos) return "0";
  return state.substr(at + 4, state.find_first_of(",}", at) - at - 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: waiters h1|tls|h2 PORT KEY SERVER_PID COUNT SOURCE\n");
    return 2;
  }
  Target target;
  target.proto = argv[1];
  const auto port = static_cast<unsigned short>(std::stoi(argv[2]));
  const std::string key = argv[3];
  const std::string pid = argv[4];
  const int count = std::stoi(argv[5]);
  target.source = asio::ip::make_address_v4(argv[6]);
  target.server = {asio::ip::address_v4::loopback(), port};
  const unsigned short plainPort = target.proto == "h1" ? port : port - 1;

  const std::string closing = "Connection: close\r\n";
  auto plain = [&](const std::string& method, const std::string& path, const std::string& body) {
    std::string bytes = request(method, path, body);
    bytes.insert(bytes.find("\r\n") + 2, closing);
    return roundTrip(plainPort, bytes);
  };
  const std::string version = versionOf(plain("GET", "/api/state?k=" + key, ""));
  target.path = "/api/state?k=" + key + "&wait=1&v=" + version;

  asio::ssl::context context(asio::ssl::context::tls_client);
  SSL_CTX_set_session_cache_mode(context.native_handle(), SSL_SESS_CACHE_OFF);
  static const unsigned char kH2[] = {2, 'h', '2'};
  static const unsigned char kH1[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  if (target.proto == "h2") {
    SSL_CTX_set_alpn_protos(context.native_handle(), kH2, sizeof kH2);
  } else {
    SSL_CTX_set_alpn_protos(context.native_handle(), kH1, sizeof kH1);
  }

  const long idle = residentKiB(pid);
  const int connections =
      target.proto == "h2" ? (count + kStreamsPerConnection - 1) / kStreamsPerConnection : count;
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < kThreads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
  for (int t = 0; t < kThreads; ++t) {
    const int share = connections / kThreads + (t < connections % kThreads ? 1 : 0);
    const int streamsEach = std::min(kStreamsPerConnection, count);
    asio::co_spawn(*ios[t], spawnShare(context, target, share, streamsEach), asio::detached);
  }
  std::vector<std::thread> pool;
  for (auto& io : ios) pool.emplace_back([&io] { io->run(); });

  // Every request written, then time for the server to park them all.
  const auto giveUp = Clock::now() + std::chrono::seconds(120);
  while (sent < count && Clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 + count / 10));
  const long waiting = residentKiB(pid);

  const long long cpuBefore = serverCpuNs(pid);
  const auto changedAt = Clock::now();
  plain("POST", "/api/text?k=" + key, R"({"text":"bench","to":"phone"})");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (answered + failed < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const long long cpuAfter = serverCpuNs(pid);
  for (auto& io : ios) io->stop();
  for (auto& t : pool) t.join();

  const double lastMs =
      answered ? std::chrono::duration<double, std::milli>(
                     Clock::time_point(Clock::duration(lastAnswerNs.load())) - changedAt)
                     .count()
               : -1;
  std::printf(
      "{\"count\":%d,\"answered\":%ld,\"failed\":%ld,\"lastMs\":%.1f,\"wakeCpuMs\":%.1f,"
      "\"idleKiB\":%ld,\"waitingKiB\":%ld}\n",
      count, answered.load(), failed.load(), lastMs, (cpuAfter - cpuBefore) / 1e6, idle, waiting);
  return answered == count ? 0 : 1;
}
