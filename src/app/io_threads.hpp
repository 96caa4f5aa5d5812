#pragma once
// The I/O threads. Each runs an io_context of its own; the listeners accept on the first and hand
// each accepted connection to the next thread in turn, and a connection then lives on that thread
// until it ends: one transfer never crosses threads (no locks, no hand-overs in its path), while
// many connections use every thread. The first context also carries the listeners, mDNS and the
// program's timers. Work that may block goes elsewhere (the history writer, the desktop's own
// threads, the pools of src/api/off_thread.hpp for desktop calls and for the writes of received
// files), never onto these threads.
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ravo {

class IoThreads {
 public:
  // The threads start here and each takes a heap arena of its own (platform/heap.hpp) before
  // the program starts any other thread: an I/O thread that came later would share an arena
  // with another, and the two would wait for each other's heap lock on every allocation. They
  // serve from start() on.
  explicit IoThreads(unsigned count);
  ~IoThreads();

  // The context of the listeners and the program's own timers.
  boost::asio::io_context& main() { return *contexts_.front(); }
  // The executor for the next accepted connection, round-robin over the threads. Safe from any
  // thread.
  boost::asio::any_io_executor nextConnectionExecutor();

  // Runs each context on its thread until stop().
  void start();
  // Stops every context and joins the threads; not from one of them.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<WorkGuard> keepRunning_;  // a context without connections waits for one
  std::atomic<unsigned> next_{0};
  // start() runs on the main thread, stop() on whichever thread takes the Exit path ("/api/quit"
  // ends the program from a thread an I/O thread started).
  std::mutex threadsMutex_;
  std::vector<std::jthread> threads_;
  // The threads wait here from their arena's claim until start() (or stop()) opens the gate.
  std::mutex gateMutex_;
  std::condition_variable gateChanged_;
  std::size_t claimed_ = 0;
  bool open_ = false;

  void serve(boost::asio::io_context& io);
  void openGate();
};

}  // namespace ravo
