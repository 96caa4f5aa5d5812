#include "platform/receive_low_water.hpp"

#include <algorithm>
#include <climits>

#ifdef __linux__
#include <sys/socket.h>
#endif

namespace ravo {

std::size_t setReceiveLowWater([[maybe_unused]] std::intptr_t socket,
                               [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
  const int fd = static_cast<int>(socket);
  int buffer = 0;
  socklen_t length = sizeof buffer;
  if (bytes > 1 && ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &length) == 0)
    bytes = std::min(bytes, static_cast<std::size_t>(std::max(buffer, 0)) / 4);
  const int mark = static_cast<int>(std::clamp<std::size_t>(bytes, 1, INT_MAX));
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark) != 0) return 0;
  return static_cast<std::size_t>(mark);
#else
  return 1;
#endif
}

}  // namespace ravo
