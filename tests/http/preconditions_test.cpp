/*
 * Checks conversion between HTTP dates and Unix seconds, then the outcome of conditional request
 * headers for a resource with a known modification time. The precondition table builds its header
 * dates with formatHttpDate one second before, at and after that time, so it depends on the
 * formatting tested first. Each row gets a fresh header list, and a last case repeats the
 * evaluation without a time.
 */
#include "http/preconditions.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ravo::http {
namespace {

constexpr std::int64_t kT = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpDate, FormatsAndParsesTheThreeForms) {
  EXPECT_EQ(formatHttpDate(kT), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(formatHttpDate(1709647387), "Tue, 05 Mar 2024 14:03:07 GMT");
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), kT);
  // The two-digit year 94 has to come out as 1994. The form on the next assertion pads a one-digit
  // day with a space, hence its double blank.
  EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), kT);
  EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994"), kT);
  EXPECT_EQ(parseHttpDate("Thu, 29 Feb 2024 00:00:00 GMT"), 1709164800);
  // Parsing is strict: another zone name, an unpadded day or a trailing space is refused, and so
  // is a day the month lacks, such as 29 Feb 2023.
  for (std::string_view bad : {"", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 6 Nov 1994 08:49:37 GMT",
                               "Sun, 06 Nov 1994 08:49:37 GMT ", "Sun, 31 Feb 1994 08:49:37 GMT",
                               "Sun, 29 Feb 2023 08:49:37 GMT", "yesterday"}) {
    EXPECT_EQ(parseHttpDate(bad), std::nullopt) << bad;
  }
  // Round trips for the leap day of 2000, the last second of 2099 and kT.
  for (std::int64_t t : {std::int64_t{951782400}, std::int64_t{4102444799}, kT}) {
    EXPECT_EQ(parseHttpDate(formatHttpDate(t)), t);
  }
}

// File times come from file systems and clients that know no calendar limits: millisecond
// counts taken for seconds reach far past 2^53.
TEST(HttpDate, TimesOutsideTheFormsYearsShowTheNearestBound) {
  EXPECT_EQ(formatHttpDate(kFirstHttpDate), "Sat, 01 Jan 0000 00:00:00 GMT");
  EXPECT_EQ(formatHttpDate(kLastHttpDate), "Fri, 31 Dec 9999 23:59:59 GMT");
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // 2^53 times 1000 is about 9.007e18 and still fits below the int64 limit of about 9.223e18, so
  // the test's own arithmetic doesn't overflow. kFirstHttpDate - 1 checks the edge itself.
  for (std::int64_t t : {kMin, kMin + 1, -(std::int64_t{1} << 53) * 1000, kFirstHttpDate - 1})
    EXPECT_EQ(formatHttpDate(t), formatHttpDate(kFirstHttpDate)) << t;
  for (std::int64_t t : {kMax, (std::int64_t{1} << 53) * 1000, kLastHttpDate + 1})
    EXPECT_EQ(formatHttpDate(t), formatHttpDate(kLastHttpDate)) << t;
  EXPECT_EQ(parseHttpDate(formatHttpDate(kFirstHttpDate)), kFirstHttpDate);
}

TEST(Preconditions, EvaluatedInTheOrderOfRfc9110) {
  const std::string before = formatHttpDate(kT - 1), at = formatHttpDate(kT),
                    after = formatHttpDate(kT + 1);
  struct Case {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    Precondition outcome;
    bool rangeApplies;
  };
  // No entity tag is passed to the evaluation, so a listed tag can't match: If-Match with `"abc"`
  // fails, and If-None-Match with `"x"` proceeds. In both cases the tag header also switches off
  // the date header beside it. A matching If-None-Match gives notModified for GET and HEAD but
  // failed for POST. If-Range needs the exact date, so one second earlier proceeds without the
  // range.
  const Case cases[] = {
      {"GET", {}, Precondition::proceed, true},
      {"GET", {{"If-Match", "*"}}, Precondition::proceed, true},
      {"GET", {{"If-Match", "\"abc\""}}, Precondition::failed, false},
      {"GET",
       {{"If-Match", "\"abc\""}, {"If-Unmodified-Since", after}},
       Precondition::failed,
       false},
      {"GET", {{"If-Unmodified-Since", before}}, Precondition::failed, false},
      {"GET", {{"If-Unmodified-Since", at}}, Precondition::proceed, true},
      {"GET", {{"If-Unmodified-Since", "garbage"}}, Precondition::proceed, true},
      {"GET", {{"If-None-Match", "*"}}, Precondition::notModified, false},
      {"HEAD", {{"If-None-Match", "\"x\", *"}}, Precondition::notModified, false},
      {"POST", {{"If-None-Match", "*"}}, Precondition::failed, false},
      {"GET", {{"If-None-Match", "\"x\""}, {"If-Modified-Since", at}}, Precondition::proceed, true},
      {"GET", {{"If-Modified-Since", at}}, Precondition::notModified, false},
      {"GET", {{"If-Modified-Since", after}}, Precondition::notModified, false},
      {"GET", {{"If-Modified-Since", before}}, Precondition::proceed, true},
      {"POST", {{"If-Modified-Since", at}}, Precondition::proceed, true},
      {"GET",
       {{"If-Unmodified-Since", before}, {"If-None-Match", "*"}},
       Precondition::failed,
       false},
      {"GET", {{"If-Range", at}}, Precondition::proceed, true},
      {"GET", {{"If-Range", before}}, Precondition::proceed, false},
      {"GET", {{"If-Range", "\"etag\""}}, Precondition::proceed, false},
      {"GET", {{"If-Range", "W/\"etag\""}}, Precondition::proceed, false},
      {"POST", {{"If-Range", before}}, Precondition::proceed, true},
  };
  for (const Case& c : cases) {
    HeaderList h;
    // Rows have no names, so the method and headers identify a failing one.
    std::string trace = c.method;
    for (const auto& [n, v] : c.headers) {
      h.add(n, v);
      trace += " " + n + ": " + v;
    }
    SCOPED_TRACE(trace);
    const PreconditionResult r = evaluatePreconditions(c.method, h, kT);
    EXPECT_EQ(r.outcome, c.outcome);
    // rangeApplies is compared only when the request proceeds; its value in the other rows isn't
    // checked.
    if (r.outcome == Precondition::proceed) {
      EXPECT_EQ(r.rangeApplies, c.rangeApplies);
    }
  }
  // Without a usable time the date conditions do not apply; If-Range then never does.
  HeaderList h;
  h.add("If-Modified-Since", at);
  h.add("If-Range", at);
  // With kT as the time, If-Modified-Since at that same second would give notModified; with no
  // time the request proceeds, but as a full response.
  const PreconditionResult r = evaluatePreconditions("GET", h, std::nullopt);
  EXPECT_EQ(r.outcome, Precondition::proceed);
  EXPECT_FALSE(r.rangeApplies);
}

}  // namespace
}  // namespace ravo::http
