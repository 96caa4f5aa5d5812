#pragma once
// Polls until `done` holds (the program works on its own time); false after `limit`.
#include <chrono>
#include <thread>

namespace ravo::test {

template <class F>
bool eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace ravo::test
