// The real host's standard output and input, and the terminal they may be.
#ifndef FRESHET_PLATFORM_POSIX_TERMINAL_H_
#define FRESHET_PLATFORM_POSIX_TERMINAL_H_

#include "platform/clock.h"
#include "platform/terminal.h"

namespace freshet {

class PosixTerminal : public Terminal {
 public:
  // Waits are timed by the clock.
  explicit PosixTerminal(Clock& clock) : clock_(clock) {}

  bool OutputIsTerminal() override;
  bool InputIsTerminal() override;
  int TerminalRows() override;
  int TerminalColumns() override;
  void BeginScreen(bool drawing) override;
  void EndScreen() override;
  HostError WriteOutput(const std::string& bytes) override;
  bool WaitForKey(int64_t ms) override;
  int ReadRawKey() override;

 private:
  Clock& clock_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_TERMINAL_H_
