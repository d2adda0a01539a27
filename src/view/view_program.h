// freshet-view from its arguments to its exit status: reads the bulletin,
// shows it on standard output or writes it into the output file, and says
// on standard error what went wrong.
#ifndef FRESHET_VIEW_VIEW_PROGRAM_H_
#define FRESHET_VIEW_VIEW_PROGRAM_H_

#include <string>
#include <vector>

#include "view/viewer_host.h"

namespace freshet {

inline constexpr int kViewExitOk = 0;
inline constexpr int kViewExitFileError = 1;
inline constexpr int kViewExitUsage = 2;
inline constexpr int kViewExitInterrupted = 130;  // as a shell reports an interrupt

// How a run ends: with an exit status, or by a signal.
struct ViewOutcome {
  int exit_status = kViewExitOk;
  // The signal that the process is to end by (EndBySignal), 0 for none: the
  // one that asked it to end, or SIGPIPE when standard output is a pipe that
  // no one reads any more, as for any program that writes into one. Nothing
  // is said on standard error then.
  int end_by_signal = 0;
};

// args: the arguments after the program's name.
ViewOutcome RunViewer(ViewerHost& viewer, const std::vector<std::string>& args);

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_PROGRAM_H_
