#include "bbs/day_number.h"

#include <array>

#include "common/number_text.h"

namespace freshet {

namespace {

// January to December, February in a common year. Each conversion works on
// its own copy, with February set for the year at hand.
constexpr std::array<int32_t, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The number in a piece of the date text; a missing piece reads as 0.
int32_t PieceNumber(std::string_view text, size_t start, size_t length) {
  if (start >= text.size()) return 0;
  int32_t value = 0;
  if (!WholePart(ReadNumber(text.substr(start, length)), &value)) return 0;
  return value;
}

bool IsGregorianLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The last two characters of the number written with its leading blank.
std::string TwoDigits(int64_t n) {
  const std::string text = NumberText(n);
  return text.substr(text.size() - 2);
}

// Days from 1 March of year 0 (proleptic Gregorian) to the given date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

}  // namespace

int32_t DateTextToDayNumber(std::string_view mm_dd_yy) {
  const int32_t mm = PieceNumber(mm_dd_yy, 0, 2);
  const int32_t dd = PieceNumber(mm_dd_yy, 3, 2);
  const size_t year_start = mm_dd_yy.size() >= 2 ? mm_dd_yy.size() - 2 : 0;
  const int32_t yy = PieceNumber(mm_dd_yy, year_start, 2);

  std::array<int32_t, 12> months = kMonthLengths;
  months[1] = yy % 4 == 0 ? 29 : 28;

  int64_t d = dd;
  for (int32_t m = 1; m < mm && m <= 12; ++m) d += months[m - 1];
  int64_t leap_years = yy / 4;
  if (yy % 4 == 0) leap_years -= 1;
  return static_cast<int32_t>(365 * static_cast<int64_t>(yy) + d + leap_years - 1);
}

std::string DayNumberToText(int32_t n) {
  int64_t day = n;
  if (day < 0) day += 65536;
  const int64_t d = day + 1;  // 1 January 1900 is day 1 here
  if (d < 1 || d > 65535) return std::string(kUnshownDate);

  int64_t y = 0;
  int64_t r = d;
  if (d > 365) {
    // Estimate the year, counting every fourth year from 1904 on as a leap
    // year, and step back one year when the estimate went too far.
    y = d / 365;
    r = d - 365 * y - (y - 1) / 4;
    if (r < 1) {
      r += 365;
      y -= 1;
      if (y % 4 == 0) r += 1;
    }
  }
  // Days 1 to 365 lie in 1900, which is no leap year: r is already the day
  // within the year.

  std::array<int32_t, 12> months = kMonthLengths;
  months[1] = IsGregorianLeapYear(1900 + y) ? 29 : 28;
  int64_t m = 1;
  while (m <= 12 && r > months[m - 1]) {
    r -= months[m - 1];
    ++m;
  }

  std::string text = TwoDigits(m) + "/" + TwoDigits(r) + "/" + TwoDigits(y);
  for (char& c : text) {
    if (c == ' ') c = '0';
  }
  return text;
}

std::optional<CivilDate> DayNumberToCivilDate(int32_t n) {
  int64_t day = n;
  if (day < 0) day += 65536;
  if (day < 0 || day > kLargestShownDay) return std::nullopt;
  // Days from 1 March of year 0 back to a civil date.
  const int64_t z = day + DaysFromCivil(1900, 1, 1);
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

int32_t DayNumberOfDate(int year, int month, int day) {
  return static_cast<int32_t>(DaysFromCivil(year, month, day) - DaysFromCivil(1900, 1, 1));
}

}  // namespace freshet
