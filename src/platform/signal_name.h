// The names of the signals that can end a run.
#ifndef FRESHET_PLATFORM_SIGNAL_NAME_H_
#define FRESHET_PLATFORM_SIGNAL_NAME_H_

#include <string>

namespace freshet {

// "SIGTERM" for SIGTERM; "signal 99" for a number without a name.
std::string SignalName(int sig);

// The signal that writing into a pipe that no one reads brings: SIGPIPE.
int ClosedPipeSignal();

}  // namespace freshet

#endif  // FRESHET_PLATFORM_SIGNAL_NAME_H_
