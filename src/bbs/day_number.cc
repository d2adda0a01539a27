#include "bbs/day_number.h"

#include "common/calendar.h"
#include "common/number_text.h"

namespace freshet {

namespace {

// Day 0, 1 January 1900, counted from the calendar's own start.
constexpr int64_t kDayZero = DaysFromCivil(1900, 1, 1);

// The number in a piece of the date text; a missing piece reads as 0.
int32_t PieceNumber(std::string_view text, size_t start, size_t length) {
  if (start >= text.size()) return 0;
  int32_t value = 0;
  if (!WholePart(ReadNumber(text.substr(start, length)), &value)) return 0;
  return value;
}

// The last two characters of a number that is not negative, written with
// its leading blank, the blank as a 0: 5 gives "05", 2026 "26".
void AppendTwoDigits(int64_t n, std::string* out) {
  out->push_back(static_cast<char>('0' + n / 10 % 10));
  out->push_back(static_cast<char>('0' + n % 10));
}

}  // namespace

int32_t DateTextToDayNumber(std::string_view mm_dd_yy) {
  const int32_t mm = PieceNumber(mm_dd_yy, 0, 2);
  const int32_t dd = PieceNumber(mm_dd_yy, 3, 2);
  const size_t year_start = mm_dd_yy.size() >= 2 ? mm_dd_yy.size() - 2 : 0;
  const int32_t yy = PieceNumber(mm_dd_yy, year_start, 2);

  // The text's own rule: February has 29 days whenever yy is divisible by 4.
  int64_t d = dd;
  for (int32_t m = 1; m < mm && m <= 12; ++m) d += MonthLength(m, yy % 4 == 0);
  int64_t leap_years = yy / 4;
  if (yy % 4 == 0) leap_years -= 1;
  return static_cast<int32_t>(365 * static_cast<int64_t>(yy) + d + leap_years - 1);
}

std::string DayNumberToText(int32_t n) {
  std::string text;
  AppendDayNumberText(n, &text);
  return text;
}

void AppendDayNumberText(int32_t n, std::string* out) {
  int64_t day = n;
  if (day < 0) day += 65536;
  const int64_t d = day + 1;  // 1 January 1900 is day 1 here
  if (d < 1 || d > 65535) {
    out->append(kUnshownDate);
    return;
  }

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

  const bool leap = IsLeapYear(1900 + y);
  int m = 1;
  while (m <= 12 && r > MonthLength(m, leap)) {
    r -= MonthLength(m, leap);
    ++m;
  }

  // Month, day and year are none of them negative here.
  AppendTwoDigits(m, out);
  out->push_back('/');
  AppendTwoDigits(r, out);
  out->push_back('/');
  AppendTwoDigits(y, out);
}

std::optional<CivilDate> DayNumberToCivilDate(int32_t n) {
  int64_t day = n;
  if (day < 0) day += 65536;
  if (day < 0 || day > kLargestShownDay) return std::nullopt;
  return CivilFromDays(kDayZero + day);
}

int32_t DayNumberOfDate(int year, int month, int day) {
  return static_cast<int32_t>(DaysFromCivil(year, month, day) - kDayZero);
}

}  // namespace freshet
