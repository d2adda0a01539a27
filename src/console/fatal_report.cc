/*
 * Puts the program's closing error reports on the console screen. ShowReport picks the form by the
 * report's kind; a fatal report then splits by failure number into a disk failure, with its own
 * text, or a general failure. Each form clears its rows before writing centred lines, and some end
 * in a wait that a key cuts short.
 */
#include "console/fatal_report.h"

#include "common/number_text.h"
#include "console/screen_plan.h"

namespace freshet {
namespace {

void CentreOn(ConsoleScreen& screen, int row, const std::string& text) {
  screen.Locate(row);
  // CentreMessage may shorten the string it gets, so it works on a copy.
  std::string message_text = text;
  screen.CentreMessage(message_text);
}

// The text of a disk failure; empty above 72.
const char* DiskFailureText(FailureNumber failure_number) {
  switch (failure_number) {
    case FailureNumber::kPermissionDenied:
      return "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
    case FailureNumber::kDiskNotReady:
      return "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
    case FailureNumber::kDiskMedia:
      return "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
    default:
      return "";
  }
}

// Numbers up to kLastTextedDiskFailure get the closing line and the wait; a higher one leaves the
// message row blank and returns at once.
void DiskFailureLines(ConsoleScreen& screen, FailureNumber failure_number) {
  screen.ClearRows(kMessageRow, kLastMessageRow);
  CentreOn(screen, kMessageRow, DiskFailureText(failure_number));
  if (NumberOf(failure_number) <= NumberOf(kLastTextedDiskFailure)) {
    // Set after the failure text, so only the closing line takes these colours; they stay current
    // afterwards.
    screen.SetColoursDirect(kPlainForeground, kPlainBackground);
    CentreOn(screen, kLastMessageRow, "Program will terminate in 15 seconds - or strike any key");
    screen.TimedWait(kDiskFailureWaitSeconds);
  }
}

}  // namespace

void ShowReport(ConsoleScreen& screen, const Report& report) {
  switch (report.kind) {
    case Report::Kind::kNone:
      break;
    case Report::Kind::kFatal:
      ShowFatalReport(screen, report.context, report.failure_number);
      break;
    case Report::Kind::kResultCode:
      ShowResultCodeReport(screen, report.result_code, report.element);
      break;
  }
}

void ShowFatalReport(ConsoleScreen& screen, const std::string& context,
                     FailureNumber failure_number) {
  screen.ClearRows(kContextRow, kLastMessageRow);
  // ClearRows leaves the cursor on the last row it cleared. The tones do not move it, so the
  // context below lands on this row.
  screen.Locate(kContextRow);
  screen.Beep(kFirstTone);
  screen.Beep(kSecondTone);
  if (!context.empty()) {
    std::string message_text = context;
    screen.CentreMessage(message_text);
  }
  // Disk failures are told by number alone and return early, without a traceback line.
  if (NumberOf(failure_number) >= NumberOf(kFirstDiskFailure)) {
    DiskFailureLines(screen, failure_number);
    return;
  }
  if (failure_number != FailureNumber::kNone) {
    CentreOn(screen, kTracebackRow, " ++ TRACEBACK:" + NumberText(NumberOf(failure_number)));
  }
  screen.ClearRows(kMessageRow, kLastMessageRow);
  CentreOn(screen, kMessageRow, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  CentreOn(screen, kLastMessageRow, " Program will terminate in 5 seconds - or strike any key ");
  screen.TimedWait(kReadingWaitSeconds);
}

// Sounds no tone and does not wait, and leaves the rows above kTracebackRow as they were.
void ShowResultCodeReport(ConsoleScreen& screen, int16_t result_code, int32_t element) {
  screen.ClearRows(kTracebackRow, kLastMessageRow);
  CentreOn(screen, kMessageRow,
           "ECode error:" + NumberText(result_code) + ", Element:" + NumberText(element));
}

}  // namespace freshet
