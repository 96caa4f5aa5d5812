#pragma once
// How many received bytes make a TCP socket readable.
#include <cstddef>
#include <cstdint>

namespace ravo {

// Linux: SO_RCVLOWAT, so a bulk receive wakes once per `bytes` rather than per segment burst;
// 1 is the default. A read still returns what has arrived. Elsewhere nothing changes. A mark
// the system does not take only costs more wakes, so there is no error to report.
void setReceiveLowWater(std::intptr_t socket, std::size_t bytes);

}  // namespace ravo
