#include "app/io_threads.hpp"

#include "http/spawn_failure.hpp"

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
}

IoThreads::~IoThreads() {
  stop();
}

boost::asio::any_io_executor IoThreads::nextConnectionExecutor() {
  return contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()]
      ->get_executor();
}

void IoThreads::start() {
  std::lock_guard lock(threadsMutex_);
  for (auto& context : contexts_) threads_.emplace_back([&io = *context] { runIo(io); });
}

void IoThreads::stop() {
  std::lock_guard lock(threadsMutex_);
  for (auto& context : contexts_) context->stop();
  threads_.clear();
}

}  // namespace ravo
