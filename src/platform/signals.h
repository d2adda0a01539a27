// The signals that ask the process to end.
#ifndef FRESHET_PLATFORM_SIGNALS_H_
#define FRESHET_PLATFORM_SIGNALS_H_

namespace freshet {

class Signals {
 public:
  virtual ~Signals() = default;

  // The number of the signal that asked the process to end (0 while none
  // has). Once one has, every file call fails with EINTR, so that the run
  // ends along its normal path.
  virtual int PendingSignal() = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_SIGNALS_H_
