#pragma once
// One-time codes that open the PC view without putting the key on a command line, where any
// local user can read it (/proc/<pid>/cmdline). The index route trades a code for the key once.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ravo::api {

class OnceCodes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kValidFor{60};

  // A fresh code, valid for kValidFor from `now`.
  std::string issue(Clock::time_point now = Clock::now());

  // True exactly once for a code issued less than kValidFor before `now`; the code is then gone.
  bool redeem(std::string_view code, Clock::time_point now = Clock::now());

 private:
  void dropExpired(Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> expiry_;
};

}  // namespace ravo::api
