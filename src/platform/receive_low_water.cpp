#include "platform/receive_low_water.hpp"

#include <algorithm>
#include <climits>

#ifdef __linux__
#include <sys/socket.h>
#endif

namespace ravo {

void setReceiveLowWater([[maybe_unused]] std::intptr_t socket, [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
  const int mark = static_cast<int>(std::clamp<std::size_t>(bytes, 1, INT_MAX));
  ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark);
#endif
}

}  // namespace ravo
