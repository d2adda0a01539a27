/*
 * Turns day counts into dates with whole-number arithmetic alone, and holds the leap-year rule and
 * month lengths.
 */
#include "common/calendar.h"

namespace freshet {
namespace {

// January to December in a common year.
constexpr int kCommonMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool IsLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int month, bool leap_year) {
  return month == 2 && leap_year ? 29 : kCommonMonthDays[month - 1];
}

int DaysInMonth(int64_t year, int month) {
  return MonthLength(month, IsLeapYear(year));
}

// Counted as DaysFromCivil counts, backwards.
CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + kMarchOfYearZeroTo1970;
  // Rounds down for negative z too: -1 gives era -1 and day_of_era 146096, never a negative day.
  const int64_t era = (z >= 0 ? z : z - (kDaysPer400Years - 1)) / kDaysPer400Years;
  const int64_t day_of_era = z - era * kDaysPer400Years;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Day 31 gives (155 + 2) / 153 = 1, April, and below 31 - 155 / 5 + 1 = 1, the first of April.
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February close a counted year that began the March before, hence the added 1.
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace freshet
