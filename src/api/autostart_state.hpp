#pragma once
// Whether the desktop starts Ravo at login, as the PC view shows it. Reading the entry is a desktop
// call (a registry value, a file), so state replies never make it: the entry is read off the I/O
// threads at start, after the settings switch changes it, and once every supervision period,
// which also catches a change made from the tray or the desktop's own settings.
#include <atomic>

#include "desktop/desktop.hpp"

namespace ravo::api {

class AutostartState {
 public:
  bool on() const { return on_.load(std::memory_order_relaxed); }
  // Blocks as long as the desktop's read does. True when the entry came or went since the last
  // read.
  bool reread(Desktop& desktop) {
    const bool now = !desktop.autostartValue().empty();
    return on_.exchange(now, std::memory_order_relaxed) != now;
  }

 private:
  std::atomic<bool> on_{false};
};

}  // namespace ravo::api
