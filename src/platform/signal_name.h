// The names of the signals that can end a run.
#ifndef FRESHET_PLATFORM_SIGNAL_NAME_H_
#define FRESHET_PLATFORM_SIGNAL_NAME_H_

#include <string>

namespace freshet {

// "SIGTERM" for SIGTERM; "signal 99" for a number without a name.
std::string SignalName(int sig);

}  // namespace freshet

#endif  // FRESHET_PLATFORM_SIGNAL_NAME_H_
