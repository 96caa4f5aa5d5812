#include "api/once_codes.hpp"

#include <algorithm>

#include "util/token.hpp"

namespace ravo::api {

std::string OnceCodes::issue(Clock::time_point now) {
  std::string code = randToken(20);
  std::lock_guard lock(mutex_);
  dropExpired(now);
  expiry_[code] = now + kValidFor;
  return code;
}

bool OnceCodes::redeem(std::string_view code, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  dropExpired(now);
  const auto it = std::find_if(expiry_.begin(), expiry_.end(),
                               [&](const auto& entry) { return sameSecret(entry.first, code); });
  if (it == expiry_.end()) return false;
  expiry_.erase(it);
  return true;
}

void OnceCodes::dropExpired(Clock::time_point now) {
  std::erase_if(expiry_, [now](const auto& entry) { return entry.second <= now; });
}

}  // namespace ravo::api
