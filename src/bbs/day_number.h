// Day-number dates: the board stores every date as the number of days since
// 1 January 1900 (day 0). These conversions are pure.
#ifndef FRESHET_BBS_DAY_NUMBER_H_
#define FRESHET_BBS_DAY_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/civil_date.h"

namespace freshet {

// The text that stands for a day number that cannot be shown as a date.
inline constexpr std::string_view kUnshownDate = "00/00/00";

// The largest day number that is shown as a date: 5 June 2079.
inline constexpr int32_t kLargestShownDay = 65534;

// A date text mm-dd-yy (two-digit month, day and last two digits of the
// year, leading zeros allowed) into a day number, the year taken as 1900 + yy
// and February given 29 days whenever yy is divisible by 4. Right for every
// date from 1 January 1901 to 31 December 1999; for yy = 00 it gives one less
// than the true count in January and February (01-01-00 gives -1). Nothing is
// validated; a short or odd text gives some number, never a fault.
int32_t DateTextToDayNumber(std::string_view mm_dd_yy);

// A day number into the 8-character text mm/dd/yy (the last two digits of
// the year). A negative number is first taken as its unsigned 16-bit value
// (n + 65536). Days 0 to 65534 are shown as their Gregorian dates, 0 to 364
// lying in 1900; anything else is "00/00/00".
std::string DayNumberToText(int32_t n);
// The same text, appended to out.
void AppendDayNumberText(int32_t n, std::string* out);

// The Gregorian date of a day number, for the days that DayNumberToText
// shows as a date (the same date, with its full year); nothing for the days
// it shows as "00/00/00".
std::optional<CivilDate> DayNumberToCivilDate(int32_t n);

// The true number of days from 1 January 1900 to the Gregorian date with its
// full year: 20 December 2026 gives 46374. The date is not checked.
int32_t DayNumberOfDate(int year, int month, int day);

}  // namespace freshet

#endif  // FRESHET_BBS_DAY_NUMBER_H_
