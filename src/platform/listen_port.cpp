#include "platform/listen_port.hpp"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>

#include <cerrno>
#endif

namespace ravo {

std::error_code holdListenPort(NativeSocket socket) {
  int on = 1;
#ifdef _WIN32
  if (::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0)
    return {::WSAGetLastError(), std::system_category()};
#else
  if (::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return {errno, std::generic_category()};
#endif
  return {};
}

}  // namespace ravo
