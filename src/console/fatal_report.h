// The two reports that end a failed run, in the bottom rows of the screen.
//
// FatalReport serves run-time failures (failure number E) and the failures
// that the program finds itself (E = 0, with the failure or step note set);
// ResultCodeReport serves a machine service that returned a result code.
// Both end the run through ExitProgram, with exit status 1.
#ifndef FRESHET_CONSOLE_FATAL_REPORT_H_
#define FRESHET_CONSOLE_FATAL_REPORT_H_

#include "run/program.h"

namespace freshet {

// Report rows.
constexpr int kContextRow = 20;
constexpr int kTracebackRow = 21;
constexpr int kMessageRow = 22;
constexpr int kLastMessageRow = 23;

[[noreturn]] void FatalReport(Program& program, int failure_number);
[[noreturn]] void ResultCodeReport(Program& program);
// Ends the run through ResultCodeReport when the last service failed.
void CheckResultCode(Program& program);

}  // namespace freshet

#endif  // FRESHET_CONSOLE_FATAL_REPORT_H_
