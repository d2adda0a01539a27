/*
 * Checks the day-number conversions against fixed examples and against the calendar arithmetic of
 * std::chrono, which serves as an independent answer. CalendarDate turns a day number into a
 * chrono date and CalendarText writes it as two-digit text, so the loops can compare the
 * conversions over whole ranges of days. The tables pin the edges: leap days, the turn of the
 * century, the 16-bit wrap of negative numbers and odd texts. The tests share no state and can run
 * in any order.
 */
#include "bbs/day_number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace freshet {
namespace {

namespace chr = std::chrono;

// The calendar's own answer: the date that lies n days after 1 January 1900.
chr::year_month_day CalendarDate(int n) {
  // Going through sys_days makes this plain day arithmetic, so a negative n gives a date before
  // 1900.
  return chr::year_month_day(chr::sys_days(chr::year(1900) / chr::January / 1) + chr::days(n));
}

std::string CalendarText(const chr::year_month_day& date, char separator) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02d", static_cast<unsigned>(date.month()),
                separator, static_cast<unsigned>(date.day()), separator,
                static_cast<int>(date.year()) % 100);
  return text;
}

// One pair serves both directions: day is the input and text the expected result for
// DayNumberToText, and the reverse for DateTextToDayNumber.
struct TextCase {
  int32_t day;
  const char* text;
};

TEST(DayNumberToText, ShowsTheKnownDates) {
  // Negative days gain 65536 once: -2 becomes 65534 and is shown, -1 becomes 65535, just past the
  // last shown day, and -65537 is still -1 afterwards.
  const TextCase cases[] = {
      {0, "01/01/00"},      {58, "02/28/00"},         {59, "03/01/00"},
      {364, "12/31/00"},    {365, "01/01/01"},        {33968, "01/01/93"},
      {34133, "06/15/93"},  {35122, "02/29/96"},      {35428, "12/31/96"},
      {35429, "01/01/97"},  {36523, "12/31/99"},      {36524, "01/01/00"},
      {36583, "02/29/00"},  {36584, "03/01/00"},      {36889, "12/31/00"},
      {36890, "01/01/01"},  {46360, "12/06/26"},      {46374, "12/20/26"},
      {65534, "06/05/79"},  {65535, "00/00/00"},      {65536, "00/00/00"},
      {-1, "00/00/00"},     {-2, "06/05/79"},         {-65536, "01/01/00"},
      {-65537, "00/00/00"}, {2147483647, "00/00/00"}, {-2147483647 - 1, "00/00/00"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DayNumberToText(c.day), c.text) << "day " << c.day;
  }
}

TEST(DayNumberToText, AgreesWithTheCalendarForEveryShownDay) {
  for (int n = 0; n <= kLargestShownDay; ++n) {
    ASSERT_EQ(DayNumberToText(n), CalendarText(CalendarDate(n), '/')) << "day " << n;
  }
}

TEST(DateTextToDayNumber, GivesTheKnownDays) {
  // The year is always 1900 + yy, so 06-15-24 means 1924: 365 * 24 + 167 + 5 - 1 = 8931.
  const TextCase cases[] = {
      {33968, "01-01-93"}, {34133, "06-15-93"}, {35122, "02-29-96"}, {35123, "03-01-96"},
      {36523, "12-31-99"}, {365, "01-01-01"},   {-1, "01-01-00"},    {59, "03-01-00"},
      {8931, "06-15-24"},  {9484, "12-20-25"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DateTextToDayNumber(c.text), c.day) << c.text;
  }
}

TEST(DateTextToDayNumber, IsTheCalendarCountFrom1901To1999AndInvertsTheText) {
  // Days 365 and 36523 are 1 January 1901 and 31 December 1999. Outside them the count differs:
  // early 1900 comes out one too low, and years from 2000 on are read as 19yy.
  for (int n = 365; n <= 36523; ++n) {
    const chr::year_month_day date = CalendarDate(n);
    ASSERT_EQ(DateTextToDayNumber(CalendarText(date, '-')), n) << CalendarText(date, '-');
    ASSERT_EQ(DayNumberToText(DateTextToDayNumber(CalendarText(date, '-'))),
              CalendarText(date, '/'));
  }
}

// Nothing is checked: an odd text gives the formula's number, month by month.
TEST(DateTextToDayNumber, OddTextsGiveTheFormulasNumber) {
  const TextCase cases[] = {
      // 0-0-00: no day, and 00 is a leap year that has not had its 29 February.
      {-2, ""},
      {-2, "ab-cd-ef"},
      // "9" is month 9 and year 9, no day: 365 * 9 + (January to August, 243) + 2 - 1.
      {3529, "9"},
      // Month 99 counts all twelve months (365 in 99), day 99 counts as 99 days:
      // 365 * 99 + 365 + 99 + 24 - 1.
      {36622, "99-99-99"},
      // 02-30-95 is 2 March 1995.
      {34758, "02-30-95"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DateTextToDayNumber(c.text), c.day) << c.text;
  }
}

TEST(DayNumberOfDate, IsTheTrueCountForFullYears) {
  EXPECT_EQ(DayNumberOfDate(1900, 1, 1), 0);
  EXPECT_EQ(DayNumberOfDate(2026, 12, 20), 46374);
  EXPECT_EQ(DayNumberToText(DayNumberOfDate(2026, 12, 20) - 14), "12/06/26");
  EXPECT_EQ(DayNumberOfDate(2000, 2, 29), 36583);
  EXPECT_EQ(DayNumberOfDate(2079, 6, 5), 65534);
  // The range runs past both ends of the shown days, because DayNumberOfDate neither wraps nor
  // limits its result.
  for (int n = -1000; n <= 80000; ++n) {
    const chr::year_month_day date = CalendarDate(n);
    ASSERT_EQ(DayNumberOfDate(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day())),
              n);
  }
}

TEST(DayNumberToCivilDate, IsTheShownDateWithItsFullYear) {
  EXPECT_FALSE(DayNumberToCivilDate(65535).has_value());
  EXPECT_FALSE(DayNumberToCivilDate(-1).has_value());      // 65535
  EXPECT_FALSE(DayNumberToCivilDate(-65537).has_value());  // still negative
  // Reaches beyond -65536 and 65535, so that both functions must agree on wrapped days as well as
  // on days that one wrap cannot bring into range.
  for (int n = -70000; n <= 70000; ++n) {
    const std::optional<CivilDate> date = DayNumberToCivilDate(n);
    const std::string text = DayNumberToText(n);
    ASSERT_EQ(date.has_value(), text != kUnshownDate) << n;
    if (!date) continue;
    // The calendar knows nothing of the 16-bit wrap, so it is applied here first; n = -2 is
    // compared with day 65534.
    const chr::year_month_day calendar = CalendarDate(n < 0 ? n + 65536 : n);
    ASSERT_EQ(date->year, static_cast<int>(calendar.year())) << n;
    ASSERT_EQ(date->month, static_cast<int>(static_cast<unsigned>(calendar.month()))) << n;
    ASSERT_EQ(date->day, static_cast<int>(static_cast<unsigned>(calendar.day()))) << n;
    ASSERT_EQ(CalendarText(calendar, '/'), text) << n;
  }
}

}  // namespace
}  // namespace freshet
