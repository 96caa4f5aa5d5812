// Queries answered per second by one responder socket, and the responder's idle CPU.
// Runs as root: a responder namespace and a querier namespace joined by one veth pair.
//   mdns_load_bench [seconds of load, default 5] [seconds idle, default 60]
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/dns_wire.hpp"
#include "net/mdns_responder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `work` on a thread of its own, because setns moves only the calling thread into the network
// namespace and the caller must stay where it is. The join makes the call synchronous, so
// capturing by reference is fine. `work` is not called when the namespace cannot be opened or
// entered.
template <typename Work>
void inNamespace(const std::string& name, Work work) {
  std::thread([&] {
    int handle = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0 && setns(handle, CLONE_NEWNET) == 0) work();
    if (handle >= 0) close(handle);
  }).join();
}

// User plus system time of the whole process, all threads together, so a difference of two calls
// covers querier and responder alike.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Keeps `window` legacy queries in flight towards the responder's address and counts answers.
double answeredPerSecond(int querier, double seconds) {
  std::vector<std::uint8_t> query = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  auto name = ravo::net::encName("ravo.local");
  query.insert(query.end(), name.begin(), name.end());
  query.insert(query.end(), {0, 1, 0, 1});
  sockaddr_in responder{};
  responder.sin_family = AF_INET;
  responder.sin_port = htons(5353);
  responder.sin_addr.s_addr = htonl(0x0AD50101);  // 10.213.1.1
  // The socket is never bound, so the first send gives it an ephemeral port, which is what makes
  // these queries legacy ones answered by unicast.
  auto sendOne = [&] {
    sendto(querier, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&responder),
           sizeof responder);
  };
  constexpr int window = 32;
  for (int i = 0; i < window; ++i) sendOne();
  long answered = 0;
  std::uint8_t reply[512];
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    pollfd waiting{querier, POLLIN, 0};
    // Each answer triggers one new query, so a lost datagram shrinks the number in flight for
    // good; only when nothing arrives for 100 ms does another full window go out.
    if (poll(&waiting, 1, 100) <= 0) {
      for (int i = 0; i < window; ++i) sendOne();  // refill after losses
      continue;
    }
    // Drains what is queued without blocking, then goes back to poll.
    while (recv(querier, reply, sizeof reply, MSG_DONTWAIT) > 0) {
      ++answered;
      sendOne();
    }
  }
  // Divides by the time really spent, since the last poll can run up to 100 ms past `end`.
  return static_cast<double>(answered) /
         std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double loadSeconds = argc > 1 ? std::atof(argv[1]) : 5;
  const double idleSeconds = argc > 2 ? std::atof(argv[2]) : 60;
  const std::string tag = "ravo-mdnsbench-" + std::to_string(getpid());
  const std::string r = tag + "-r", a = tag + "-a";
  // The order matters: both namespaces must exist before the veth pair is created across them, and
  // the chain stops at the first failing command.
  const bool ready = run("ip netns add " + r) && run("ip netns add " + a) &&
                     run("ip link add ra netns " + r + " type veth peer name qa netns " + a) &&
                     run("ip -n " + r + " addr add 10.213.1.1/24 dev ra") &&
                     run("ip -n " + r + " link set ra up") &&
                     run("ip -n " + a + " addr add 10.213.1.2/24 dev qa") &&
                     run("ip -n " + a + " link set qa up");
  if (!ready) {
    std::fprintf(stderr, "cannot create network namespaces (run as root with iproute2)\n");
    // Either namespace may be missing at this point; deleting a missing one merely fails, and its
    // output is discarded.
    run("ip netns del " + r);
    run("ip netns del " + a);
    return 1;
  }

  boost::asio::io_context io;
  ravo::net::startMdns(io.get_executor(), "ravo");  // production periods
  // A socket belongs to the namespace of the thread that creates it, so the handlers of `io` have
  // to run on a thread inside the responder's namespace.
  std::thread responder([&] {
    inNamespace(r, [&] {
      // Keeps run() from returning while no handler is pending; only io.stop() ends it.
      auto work = boost::asio::make_work_guard(io);
      io.run();
    });
  });

  int querier = -1;
  // The socket stays in the querier's namespace after the thread that made it has ended, so the
  // main thread can use it from outside.
  inNamespace(a, [&] { querier = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
  answeredPerSecond(querier, 1);  // warm-up, while the responder opens its socket
  const double cpuBeforeLoad = cpuSeconds();
  const double rate = answeredPerSecond(querier, loadSeconds);
  const double loadCpu = cpuSeconds() - cpuBeforeLoad;
  std::printf(
      "answered per second, one socket: %.0f (CPU of querier and responder together: %.2f s over "
      "%.1f s)\n",
      rate, loadCpu, loadSeconds);
  std::fflush(stdout);

  const double cpuBeforeIdle = cpuSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  const double idleCpu = cpuSeconds() - cpuBeforeIdle;
  // For example, 0.030 s of CPU over 60 s prints as 0.0500 %.
  std::printf("idle CPU over %.0f s: %.3f s (%.4f %%)\n", idleSeconds, idleCpu,
              100 * idleCpu / idleSeconds);

  close(querier);
  // The stop must come before the join, because the work guard would otherwise keep the responder
  // thread in run() forever.
  io.stop();
  responder.join();
  run("ip netns del " + r);
  run("ip netns del " + a);
  return 0;
}
