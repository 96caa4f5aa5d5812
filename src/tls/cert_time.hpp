#pragma once
// Certificate times: calendar arithmetic in UTC and conversion to and from ASN.1 times.
#include <openssl/asn1.h>

#include <chrono>

#include "tls/result.hpp"

namespace ravo::tls {

using Clock = std::chrono::system_clock;
using Seconds = std::chrono::sys_seconds;

// Adds calendar years and months (negative to go back), keeping the time of day. A day that the
// target month lacks runs over into the next one: 31 March minus one month is 3 March (2 March in
// a leap year), 29 February plus ten years is 1 March.
Seconds addCalendar(Seconds when, int years, int months);

Result<Seconds> secondsOf(const ASN1_TIME* time);

// UTCTime up to 2049, GeneralizedTime from 2050 on, as certificates require.
bool setTime(ASN1_TIME* time, Seconds when);

}  // namespace ravo::tls
