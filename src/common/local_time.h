// A moment as the host's clock and time zone show it: the local date and
// time of day, and how far local time is ahead of UTC.
#ifndef FRESHET_COMMON_LOCAL_TIME_H_
#define FRESHET_COMMON_LOCAL_TIME_H_

namespace freshet {

struct LocalTime {
  int year = 1900;  // the full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;   // 0-59
  int second = 0;   // 0-59
  // Local time minus UTC, in minutes: 60 for Central European winter time,
  // -300 for New York's.
  int utc_offset_minutes = 0;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_LOCAL_TIME_H_
