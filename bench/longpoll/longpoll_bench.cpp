// Opens N connections that each wait on the state route, makes one change (a text for the
// phone), and reports how long the last waiter took to get its answer after the change, and
// the server's resident memory while they all waited.
//
// Usage: longpoll_bench PORT KEY SERVER_PID [N]  (bench/longpoll/run.sh starts the server)
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the whole measurement from one thread. A first blocking request fetches the current state
// version; each waiter then connects and sends its request with blocking calls, and only its reply
// is awaited asynchronously. The reply handlers cannot run until io.run_for is called after the
// change has been posted, so the counter and the timestamps need no locking. Memory is sampled
// before the first waiter connects and again once all of them have had time to settle.
std::string residentMemory(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    // The rest of the line keeps its leading blanks and its unit, which is why the final printf
    // puts no space before these values.
    if (line.starts_with("VmRSS:")) return line.substr(6);
  }
  return "?";
}

std::string request(const std::string& method, const std::string& target,
                    const std::string& body = "") {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Without a body both content headers are left out, and the blank line ends the request.
  if (!body.empty())
    r +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

// One blocking exchange on a fresh connection; the reply's body.
std::string roundTrip(unsigned short port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::address_v4::loopback(), port});
  asio::write(socket, asio::buffer(bytes));
  asio::streambuf in;
  boost::system::error_code ec;
  // This may read past the blank line; the extra bytes stay in the buffer and become the start of
  // the body.
  asio::read_until(socket, in, "\r\n\r\n", ec);
  asio::read(socket, in, asio::transfer_at_least(1), ec);
  std::string all(asio::buffers_begin(in.data()), asio::buffers_end(in.data()));
  return all.substr(all.find("\r\n\r\n") + 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: longpoll_bench PORT KEY SERVER_PID [N]\n";
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const std::string key = argv[2];
  const std::string pid = argv[3];
  const int n = argc > 4 ? std::stoi(argv[4]) : 1000;

  const std::string state = roundTrip(port, request("GET", "/api/state?k=" + key));
  // The search runs from the end, so the last "v" field in the reply is used. For {"a":1,"v":17}
  // it is found at 7 and the brace at 13, so 13 - 7 - 4 = 2 characters from position 11 give 17.
  const auto at = state.rfind("\"v\":");
  const std::string version = state.substr(at + 4, state.find('}', at) - at - 4);

  const std::string rssIdle = residentMemory(pid);
  asio::io_context io;
  // Holds what an outstanding read refers to. Each waiter is on the heap so that its address
  // survives the growth of the vector, and the vector is declared after io so that the sockets are
  // destroyed before their context.
  struct Waiter {
    explicit Waiter(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    asio::streambuf in;
    std::string out;
  };
  std::vector<std::unique_ptr<Waiter>> waiters;
  int answered = 0;
  Clock::time_point changedAt, lastAnswer;
  for (int i = 0; i < n; ++i) {
    auto w = std::make_unique<Waiter>(io);
    w->socket.connect({asio::ip::address_v4::loopback(), port});
    w->out = request("GET", "/api/state?k=" + key + "&wait=1&v=" + version);
    asio::write(w->socket, asio::buffer(w->out));
    // Completes on the reply's head alone. The handler takes a raw pointer because ownership moves
    // into the vector just below.
    asio::async_read_until(w->socket, w->in, "\r\n\r\n",
                           [&, raw = w.get()](boost::system::error_code ec, std::size_t) {
                             // A failed read is not counted, so it shows up as a shortfall in
                             // answered and a non-zero exit code.
                             if (!ec) {
                               ++answered;
                               lastAnswer = Clock::now();
                             }
                             raw->socket.close();
                           });
    waiters.push_back(std::move(w));
  }
  // Let every request reach its wait.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string rssWaiting = residentMemory(pid);

  // Taken before the post, so the reported time includes sending the change and reading its reply.
  changedAt = Clock::now();
  roundTrip(port, request("POST", "/api/text?k=" + key, R"({"text":"bench","to":"phone"})"));
  // Returns as soon as no read is outstanding; the 30 seconds are only the limit for waiters that
  // get no answer.
  io.run_for(std::chrono::seconds(30));

  const auto ms = std::chrono::duration<double, std::milli>(lastAnswer - changedAt).count();
  std::printf(
      "waiters %d, answered %d, change to last reply %.1f ms, server RSS idle%s, while waiting%s\n",
      n, answered, ms, rssIdle.c_str(), rssWaiting.c_str());
  return answered == n ? 0 : 1;
}
