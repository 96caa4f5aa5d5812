/*
 * Judges conditional requests by comparing a file's modification time, in Unix seconds, with the
 * dates in the request's fields. Date text is read by a small cursor that tries three layouts in
 * turn, then range-checked and turned into seconds; formatting runs the same calendar arithmetic
 * backwards. The evaluation takes the fields in a fixed order and returns at the first one that
 * settles the outcome, so a later field counts only when the earlier ones let the request pass. No
 * state is kept between calls.
 */
#include "http/preconditions.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "util/text.hpp"

namespace ravo::http {
namespace {

// Sunday comes first because formatHttpDate computes its index that way.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
// Indexes run from 0, so toUnix takes January as 0 while the civil date arithmetic counts it as 1.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting the year from March puts the leap day last, so one formula gives the start of every
  // month. 1970-01-01 becomes month 10 of year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399: January of year 0 has y =
  // -1, giving era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A cursor over the text: a successful step consumes what it matched, a failed one consumes
// nothing. A chain of steps that fails midway stays advanced, so each date layout starts with a
// new Scanner.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool literal(std::string_view l) {
    if (!s_.starts_with(l)) return false;
    s_.remove_prefix(l.size());
    return true;
  }
  // Takes exactly n digits, no sign or blank. On failure `out` may already be overwritten, so it
  // counts only after true.
  bool digits(std::size_t n, int& out) {
    if (s_.size() < n) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (s_[i] < '0' || s_[i] > '9') return false;
      out = out * 10 + (s_[i] - '0');
    }
    s_.remove_prefix(n);
    return true;
  }
  template <std::size_t N>
  bool oneOf(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t i = 0; i < N; ++i) {
      if (literal(names[i])) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  bool done() const { return s_.empty(); }

 private:
  std::string_view s_;
};

// `month` must be 0 to 11, as oneOf delivers it, since it indexes the table unchecked. Negative
// values need no test because digits cannot produce them.
std::optional<std::int64_t> toUnix(int year, int month, int day, int h, int m, int s) {
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day < 1 || day > kMonthDays[month] || h > 23 || m > 59 || s > 60) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 1 && day == 29 && !leap) return std::nullopt;
  // Second 60 is accepted for leap seconds and runs over into the next minute: 23:59:60 equals
  // 00:00:00 of the following day.
  return daysFromCivil(year, static_cast<unsigned>(month + 1), static_cast<unsigned>(day)) * 86400 +
         h * 3600 + m * 60 + s;
}

bool time(Scanner& sc, int& h, int& m, int& s) {
  return sc.digits(2, h) && sc.literal(":") && sc.digits(2, m) && sc.literal(":") &&
         sc.digits(2, s);
}

// Each element is trimmed before the test, so the star is found in "*" and in a list such as "a,
// *"; empty elements are passed over.
bool isListElementStar(std::string_view list) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (trimOws(list.substr(0, comma)).starts_with('*')) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Tells the two kinds of "If-Range" value apart: a date begins with a day name, never with a quote
// or "W/".
bool looksLikeEntityTag(std::string_view v) {
  v = trimOws(v);
  if (v.starts_with("W/")) v.remove_prefix(2);
  return v.size() >= 2 && v.front() == '"' && v.substr(1).find('"') != std::string_view::npos;
}

}  // namespace

std::string formatHttpDate(std::int64_t t) {
  // The form has four year digits; the clamp also keeps the arithmetic below far from overflow.
  t = std::clamp(t, kFirstHttpDate, kLastHttpDate);
  // Rounds down before 1970 so that secs is never negative: t = -1 gives day -1 and second 86399.
  // The weekday must also be taken before `days` is shifted below.
  std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  const std::int64_t secs = t - days * 86400;
  // Adding 11, which is 7 + 4, makes a negative remainder positive and puts day 0 on index 4,
  // Thursday; day -1 gives 10 % 7 = 3, Wednesday.
  const auto weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Civil date from days (inverse of daysFromCivil).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March here, so mp 10 and 11 are January and February and belong to the next
  // civil year. With doy 306, mp is 10, d is 1 and m is 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char out[40];
  // The name tables view whole string literals, so data() ends in a NUL as %s requires.
  std::snprintf(out, sizeof out, "%s, %02u %s %04lld %02d:%02d:%02d GMT", kDays[weekday].data(), d,
                kMonths[m - 1].data(), static_cast<long long>(y), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return out;
}

// The first layout that fits the whole text decides: if toUnix then rejects the date, no other
// layout is tried. The weekday must be a known name but plays no part in the result.
std::optional<std::int64_t> parseHttpDate(std::string_view text) {
  int wd, day, month, year, h, m, s;
  {  // Sun, 06 Nov 1994 08:49:37 GMT
    Scanner sc(text);
    if (sc.oneOf(kDays, wd) && sc.literal(", ") && sc.digits(2, day) && sc.literal(" ") &&
        sc.oneOf(kMonths, month) && sc.literal(" ") && sc.digits(4, year) && sc.literal(" ") &&
        time(sc, h, m, s) && sc.literal(" GMT") && sc.done()) {
      return toUnix(year, month, day, h, m, s);
    }
  }
  {  // Sunday, 06-Nov-94 08:49:37 GMT
    Scanner sc(text);
    if (sc.oneOf(kLongDays, wd) && sc.literal(", ") && sc.digits(2, day) && sc.literal("-") &&
        sc.oneOf(kMonths, month) && sc.literal("-") && sc.digits(2, year) && sc.literal(" ") &&
        time(sc, h, m, s) && sc.literal(" GMT") && sc.done()) {
      // Two-digit years from 70 up belong to the 1900s, the rest to the 2000s: 94 is 1994, 69 is
      // 2069.
      return toUnix(year + (year >= 70 ? 1900 : 2000), month, day, h, m, s);
    }
  }
  {  // Sun Nov  6 08:49:37 1994
    Scanner sc(text);
    if (sc.oneOf(kDays, wd) && sc.literal(" ") && sc.oneOf(kMonths, month) && sc.literal(" ")) {
      // This form pads a one-digit day with a second space: "Nov  6" takes the first branch, "Nov
      // 16" the second.
      bool dayOk = sc.literal(" ") ? sc.digits(1, day) : sc.digits(2, day);
      if (dayOk && sc.literal(" ") && time(sc, h, m, s) && sc.literal(" ") && sc.digits(4, year) &&
          sc.done()) {
        return toUnix(year, month, day, h, m, s);
      }
    }
  }
  return std::nullopt;
}

PreconditionResult evaluatePreconditions(std::string_view method, const HeaderList& headers,
                                         std::optional<std::int64_t> modified) {
  PreconditionResult result;
  const bool getOrHead = method == "GET" || method == "HEAD";

  // 1 and 2: If-Match (only "*" can match without an entity tag), else If-Unmodified-Since.
  if (std::string_view im = headers.value("If-Match"); !im.empty()) {
    if (!isListElementStar(im)) return {Precondition::failed, false};
  } else if (std::string_view ius = headers.value("If-Unmodified-Since");
             !ius.empty() && modified) {
    // An equal time passes, and a date that does not parse leaves the condition without effect.
    if (auto t = parseHttpDate(ius); t && *modified > *t) return {Precondition::failed, false};
  }
  // 3 and 4: If-None-Match, else If-Modified-Since for GET and HEAD.
  if (std::string_view inm = headers.value("If-None-Match"); !inm.empty()) {
    // A list of entity tags matches nothing here and lets the request go on, yet its presence
    // still keeps "If-Modified-Since" from being looked at.
    if (isListElementStar(inm))
      return {getOrHead ? Precondition::notModified : Precondition::failed, false};
  } else if (std::string_view ims = headers.value("If-Modified-Since");
             getOrHead && !ims.empty() && modified) {
    if (auto t = parseHttpDate(ims); t && *modified <= *t)
      return {Precondition::notModified, false};
  }
  // 5: If-Range, for GET and HEAD with a Range.
  if (std::string_view ir = headers.value("If-Range"); getOrHead && !ir.empty()) {
    // A range needs the exact time, not merely one that is no older. An entity tag, an unreadable
    // date or a file without a time all lead to the whole file.
    if (looksLikeEntityTag(ir) || !modified) {
      result.rangeApplies = false;
    } else {
      auto t = parseHttpDate(ir);
      result.rangeApplies = t && *t == *modified;
    }
  }
  return result;
}

}  // namespace ravo::http
