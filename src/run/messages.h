// What the run tells the sysop on standard error, in the form Unix tools
// use: one line for each thing that needs the sysop, nothing after a clean
// run (unless a summary is asked for).
#ifndef FRESHET_RUN_MESSAGES_H_
#define FRESHET_RUN_MESSAGES_H_

#include <string>

#include "dos/status.h"
#include "platform/host_error.h"

namespace freshet {

// "freshet: cannot open ALLFILES.DAT: C:\WILDCAT\ALLFILES.DAT
// (/srv/bbs/c/WILDCAT/ALLFILES.DAT): No such file or directory": what failed,
// the DOS name and the host path it led to, and the reason.
std::string ProblemLine(const Problem& problem);

// The screen could not be written to standard output.
std::string ScreenNotWrittenLine(HostError error);

// A signal ended the run.
std::string InterruptedLine(const std::string& signal_name);

// A warning that does not end the run.
std::string WarningLine(const std::string& text);

// Control bytes (below 20h, and 7Fh) shown as \xNN, so that no name or text
// of the board's can send a control sequence to the sysop's terminal.
std::string Printable(const std::string& text);

}  // namespace freshet

#endif  // FRESHET_RUN_MESSAGES_H_
