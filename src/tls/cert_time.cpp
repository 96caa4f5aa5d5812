/*
 * Converts between ASN.1 times and time points in whole seconds, and shifts a time point by
 * calendar years and months.
 */
#include "tls/cert_time.hpp"

#include <ctime>

namespace ravo::tls {

using namespace std::chrono;

Seconds addCalendar(Seconds when, int years, int months) {
  const sys_days date = floor<days>(when);
  const auto timeOfDay = when - date;
  const year_month_day ymd{date};
  const year_month target =
      year_month{ymd.year(), ymd.month()} + std::chrono::years{years} + std::chrono::months{months};
  const sys_days first = sys_days{target / day{1}};
  // Counting days from the first lets a day the month lacks run over: 31 January 2023 plus one
  // month gives 3 March.
  return first + days{static_cast<unsigned>(ymd.day()) - 1} + timeOfDay;
}

Result<Seconds> secondsOf(const ASN1_TIME* time) {
  std::tm parts{};
  // ASN1_TIME_to_tm takes null to mean the current time, so null is refused beforehand.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return Error{"unreadable time"};
  const sys_days date = year{parts.tm_year + 1900} /
                        month{static_cast<unsigned>(parts.tm_mon + 1)} /
                        day{static_cast<unsigned>(parts.tm_mday)};
  return Seconds{date} + hours{parts.tm_hour} + minutes{parts.tm_min} +
         std::chrono::seconds{parts.tm_sec};
}

bool setTime(ASN1_TIME* time, Seconds when) {
  return ASN1_TIME_set(time, static_cast<time_t>(when.time_since_epoch().count())) != nullptr;
}

}  // namespace ravo::tls
