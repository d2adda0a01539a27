/*
 * Checks the leap-year rule on chosen years, then converts each day of the years 1 to 9999 to a
 * date and back against std::chrono, and last pins a few day counts by hand.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace freshet {
namespace {

namespace chr = std::chrono;

TEST(IsLeapYear, FollowsTheGregorianRule) {
  struct Case {
    int64_t year;
    bool leap;
  };
  // The negative years work because a remainder is zero whatever the sign: -100 % 400 is -100, so
  // that year is not leap, while -400 % 400 is 0.
  const Case cases[] = {{1900, false}, {1904, true},  {1999, false}, {2000, true},
                        {2024, true},  {2026, false}, {2100, false}, {2400, true},
                        {0, true},     {-4, true},    {-100, false}, {-400, true}};
  for (const Case& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

// The standard library's calendar is the reference for the rest.
TEST(Calendar, AgreesWithTheStandardLibraryFromYear1To9999) {
  const int64_t first = chr::sys_days(chr::year(1) / chr::January / 1).time_since_epoch().count();
  const int64_t last =
      chr::sys_days(chr::year(9999) / chr::December / 31).time_since_epoch().count();
  for (int64_t n = first; n <= last; ++n) {
    const chr::year_month_day expected{chr::sys_days(chr::days(n))};
    const CivilDate date = CivilFromDays(n);
    // ASSERT stops at the first wrong day; EXPECT could report millions of them.
    ASSERT_EQ(date.year, static_cast<int>(expected.year())) << n;
    ASSERT_EQ(date.month, static_cast<int>(static_cast<unsigned>(expected.month()))) << n;
    ASSERT_EQ(date.day, static_cast<int>(static_cast<unsigned>(expected.day()))) << n;
    ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), n);
    // Once a month is enough for the month's length.
    if (date.day == 1) {
      const chr::year_month_day_last end{expected.year(), chr::month_day_last{expected.month()}};
      ASSERT_EQ(DaysInMonth(date.year, date.month),
                static_cast<int>(static_cast<unsigned>(end.day())))
          << date.year << "-" << date.month;
    }
  }
}

TEST(DaysFromCivil, CountsFromTheFirstOfJanuary1970) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  // 30 years of 365 days, 7 leap days, then 31 + 29 days: 10950 + 7 + 60.
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  // A day past the month's end runs on.
  EXPECT_EQ(DaysFromCivil(2026, 2, 29), DaysFromCivil(2026, 3, 1));
}

}  // namespace
}  // namespace freshet
