// The real host's clock.
#ifndef FRESHET_PLATFORM_POSIX_CLOCK_H_
#define FRESHET_PLATFORM_POSIX_CLOCK_H_

#include "platform/clock.h"

namespace freshet {

class PosixClock : public Clock {
 public:
  CivilDate Today() override;
  LocalTime Now() override;
  int64_t NowMilliseconds() override;
  // Ends early when a signal asks the process to end.
  void SleepMilliseconds(int64_t ms) override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_CLOCK_H_
