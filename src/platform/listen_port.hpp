#pragma once
// How a TCP listener holds its port.
#include <system_error>

#include "platform/interfaces_udp.hpp"

namespace ravo {

// Call before bind. POSIX: SO_REUSEADDR, so a restart binds at once while old connections wait
// out their TIME_WAIT, and a port with a live listener still refuses. Windows: SO_EXCLUSIVEADDRUSE,
// as SO_REUSEADDR there would let this listener and another program share the port silently.
std::error_code holdListenPort(NativeSocket socket);

}  // namespace ravo
