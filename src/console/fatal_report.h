// The two reports that end a failed run, in the bottom rows of the screen
// (rows 20 to 23).
//
// ShowFatalReport serves run-time failures (failure number E) and the
// failures that the program finds itself (E = 0), each with the context line
// that its step named; ShowResultCodeReport serves a machine service that
// returned a result code. The run ends when they return. Every text file is
// closed by the step that opened it before a report is shown, so a report
// has no file left to close.
#ifndef FRESHET_CONSOLE_FATAL_REPORT_H_
#define FRESHET_CONSOLE_FATAL_REPORT_H_

#include <cstdint>
#include <string>

#include "common/failure_codes.h"
#include "common/status.h"
#include "console/console_screen.h"

namespace freshet {

// The report of a failure, by its kind; nothing for Report::Kind::kNone.
void ShowReport(ConsoleScreen& screen, const Report& report);

// The context line (none when empty), two tones, then the traceback and
// please-write-down lines and a 5-second wait; or, for a failure number of
// 70 or more, the disk-failure lines (with a 15-second wait for 70 to 72,
// none above).
void ShowFatalReport(ConsoleScreen& screen, const std::string& context,
                     FailureNumber failure_number);

// "ECode error: N, Element: E" on row 22, at once: no tones, no wait.
void ShowResultCodeReport(ConsoleScreen& screen, int16_t result_code, int32_t element);

}  // namespace freshet

#endif  // FRESHET_CONSOLE_FATAL_REPORT_H_
