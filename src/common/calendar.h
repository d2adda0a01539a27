// The Gregorian calendar, extended back before its start (proleptic): dates
// with their full year, the leap-year rule, month lengths, and the count of
// days between dates. Every other date in the program is built on these.
#ifndef FRESHET_COMMON_CALENDAR_H_
#define FRESHET_COMMON_CALENDAR_H_

#include <cstdint>

#include "common/civil_date.h"

namespace freshet {

// Every fourth year, but not every hundredth, yet every four hundredth.
bool IsLeapYear(int64_t year);

// The days of month 1-12, February with 29 in a leap year.
int MonthLength(int month, bool leap_year);
// The same for a year's month.
int DaysInMonth(int64_t year, int month);

// The calendar repeats every 400 years, which hold this many days.
inline constexpr int64_t kDaysPer400Years = 146097;
// Days from 1 March of year 0 to 1 January 1970.
inline constexpr int64_t kMarchOfYearZeroTo1970 = 719468;

// The days from 1 January 1970 to the date (negative before it). The date is
// not checked: a day past its month's end runs on into the next month.
// Counted in eras of 400 years from 1 March of year 0, so that the leap day
// is the last day of each counted year.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPer400Years + day_of_era - kMarchOfYearZeroTo1970;
}

// The date that lies days after 1 January 1970 (before it when negative).
CivilDate CivilFromDays(int64_t days);

}  // namespace freshet

#endif  // FRESHET_COMMON_CALENDAR_H_
