#pragma once
// How many received bytes make a TCP socket readable.
#include <cstddef>
#include <cstdint>

namespace ravo {

// Linux: SO_RCVLOWAT, so a bulk receive wakes once per `bytes` rather than per segment burst;
// 1 is the default. A read still returns what has arrived. The mark is capped at a quarter of
// the socket's receive buffer as it is now: a larger one makes the system grow the buffer to it
// and clamp the advertised window to the mark, which on a link with a long round trip holds the
// sender to one mark per round trip. Returns the mark now set: 1 where the system has none, 0
// when unknown (it did not take the mark). A mark not taken only costs more wakes, so there is
// no error to report.
std::size_t setReceiveLowWater(std::intptr_t socket, std::size_t bytes);

}  // namespace ravo
