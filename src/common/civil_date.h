// A day of the calendar, as the host's clock gives it.
#ifndef FRESHET_COMMON_CIVIL_DATE_H_
#define FRESHET_COMMON_CIVIL_DATE_H_

namespace freshet {

struct CivilDate {
  int year = 1900;  // the full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  bool operator==(const CivilDate&) const = default;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_CIVIL_DATE_H_
