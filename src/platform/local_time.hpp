#pragma once
#include <ctime>

namespace ravo {

// The broken-down local time of `when` (thread-safe).
std::tm localTime(std::time_t when);

// The broken-down UTC time of `when` (thread-safe).
std::tm utcTime(std::time_t when);

}  // namespace ravo
