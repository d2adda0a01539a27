// How a run ends early.
#ifndef FRESHET_COMMON_RUN_FAILURE_H_
#define FRESHET_COMMON_RUN_FAILURE_H_

#include <string>

namespace freshet {

// A failure of the platform's own operations (a file that cannot be opened or
// written, a disk that is full). The failure regime in force decides which
// report it reaches.
struct RuntimeFailure {
  int number;
  std::string detail;  // for a failure found before the configuration is read
};

// The program ends: thrown by ExitProgram, caught at the top of the run.
struct ProgramExit {
  int status;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_RUN_FAILURE_H_
