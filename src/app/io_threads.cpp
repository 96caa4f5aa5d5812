#include "app/io_threads.hpp"

#include "http/spawn_failure.hpp"
#include "platform/heap.hpp"

namespace ravo {
namespace {

// A throw that escaped every catch would end the process from inside run(); it is logged and
// serving goes on (run() may be called again after it).
void runIo(boost::asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      http::LogFailure{"io"}(std::current_exception());
    }
  }
}

}  // namespace

IoThreads::IoThreads(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // One thread per context: the scheduler is told so and locks less.
    contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    keepRunning_.push_back(boost::asio::make_work_guard(*contexts_.back()));
  }
  std::unique_lock lock(gateMutex_);
  try {
    for (auto& context : contexts_) threads_.emplace_back([this, &io = *context] { serve(io); });
  } catch (...) {
    lock.unlock();
    stop();  // the threads already started end; the destructor does not run
    throw;
  }
  gateChanged_.wait(lock, [this] { return claimed_ == threads_.size(); });
}

IoThreads::~IoThreads() {
  stop();
}

boost::asio::any_io_executor IoThreads::nextConnectionExecutor() {
  return contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()]
      ->get_executor();
}

void IoThreads::serve(boost::asio::io_context& io) {
  claimHeapArena();
  {
    std::unique_lock lock(gateMutex_);
    ++claimed_;
    gateChanged_.notify_all();
    gateChanged_.wait(lock, [this] { return open_; });
  }
  runIo(io);
}

void IoThreads::openGate() {
  {
    std::lock_guard lock(gateMutex_);
    open_ = true;
  }
  gateChanged_.notify_all();
}

void IoThreads::start() {
  openGate();
}

// A context stopped before its thread runs it makes run() return at once.
void IoThreads::stop() {
  std::lock_guard lock(threadsMutex_);
  for (auto& context : contexts_) context->stop();
  openGate();
  threads_.clear();
}

}  // namespace ravo
