#pragma once
// "--pair": shows in a terminal the pairing code of the instance that already runs (as a
// service, say, whose own output carries no key).
#include "app/config.hpp"

namespace ravo {

// Prints the running instance's pairing address and its QR code; 0 on success, 1 when no
// instance runs or the one on the port cannot prove that it is this user's.
int showPairingOfRunning(const ConfigStore& configStore);

}  // namespace ravo
