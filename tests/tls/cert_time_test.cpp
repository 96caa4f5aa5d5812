#include "tls/cert_time.hpp"

#include <gtest/gtest.h>

#include "tls_test_support.hpp"

namespace ravo::tls {
namespace {

using test::utc;

TEST(CertTime, CalendarArithmeticRunsOverShortMonths) {
  struct Case {
    Seconds from;
    int years, months;
    Seconds expected;
  };
  const Case cases[] = {
      {utc(2024, 2, 29, 10, 30, 5), 10, 0, utc(2034, 3, 1, 10, 30, 5)},
      {utc(2024, 3, 31), 0, -1, utc(2024, 3, 2)},  // 31 February of a leap year
      {utc(2023, 3, 31), 0, -1, utc(2023, 3, 3)},
      {utc(2024, 1, 15, 23, 59, 59), 0, -1, utc(2023, 12, 15, 23, 59, 59)},
      {utc(2030, 1, 31), 0, -1, utc(2029, 12, 31)},
      {utc(2026, 12, 30), 10, 0, utc(2036, 12, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(addCalendar(c.from, c.years, c.months), c.expected);
}

TEST(CertTime, TimesSurviveTheAsn1FormsOnBothSidesOf2050) {
  for (Seconds when : {utc(2026, 12, 30, 5, 6, 7), utc(2049, 12, 31, 23, 59, 59),
                       utc(2050, 1, 1, 0), utc(2036, 12, 30)}) {
    std::unique_ptr<ASN1_TIME, OpensslDeleter<ASN1_TIME_free>> time(ASN1_TIME_new());
    ASSERT_TRUE(setTime(time.get(), when));
    EXPECT_EQ(ASN1_STRING_type(time.get()),
              when < utc(2050, 1, 1, 0) ? V_ASN1_UTCTIME : V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(*secondsOf(time.get()), when);
  }
}

}  // namespace
}  // namespace ravo::tls
