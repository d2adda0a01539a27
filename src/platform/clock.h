// The host's clock: the local date and time, and a steady clock for waits.
#ifndef FRESHET_PLATFORM_CLOCK_H_
#define FRESHET_PLATFORM_CLOCK_H_

#include <cstdint>

#include "common/civil_date.h"
#include "common/local_time.h"

namespace freshet {

class Clock {
 public:
  virtual ~Clock() = default;

  virtual CivilDate Today() = 0;
  // The local date and time, with the local offset from UTC.
  virtual LocalTime Now() = 0;
  // A steady clock, in milliseconds.
  virtual int64_t NowMilliseconds() = 0;
  virtual void SleepMilliseconds(int64_t ms) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_CLOCK_H_
