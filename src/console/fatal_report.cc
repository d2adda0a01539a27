/*
 * Writes the closing reports of a failed run into the bottom rows of the screen. ShowFatalReport
 * shows the context line and sounds the tones, then either hands over to DiskFailureLines or
 * writes the traceback and write-down lines itself; ShowResultCodeReport writes a single line. All
 * texts pass through notes.message_text, which therefore holds the last message shown, or nothing
 * once the context line has been written.
 */
#include "console/fatal_report.h"

#include "common/number_text.h"
#include "console/screen_plan.h"

namespace freshet {
namespace {

// CentreMessage takes its text by reference and cuts it to fit, so the text is copied into
// message_text and the caller's own string stays whole.
void CentreOn(ConsoleScreen& screen, ReportNotes& notes, int row, const std::string& text) {
  screen.Locate(row);
  notes.message_text = text;
  screen.CentreMessage(notes.message_text);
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

void DiskFailureLines(ConsoleScreen& screen, ReportNotes& notes, FailureNumber failure_number) {
  notes.message_text = DiskFailureText(failure_number);
  screen.ClearRows(kMessageRow, kLastMessageRow);
  screen.Locate(kMessageRow);
  screen.CentreMessage(notes.message_text);
  // Numbers above the last one with a text leave both rows blank and return without waiting.
  if (NumberOf(failure_number) <= NumberOf(kLastTextedDiskFailure)) {
    screen.SetColoursDirect(kPlainForeground, kPlainBackground);
    CentreOn(screen, notes, kLastMessageRow,
             "Program will terminate in 15 seconds - or strike any key");
    screen.TimedWait(kDiskFailureWaitSeconds);
  }
}

}  // namespace

void ShowFatalReport(ConsoleScreen& screen, ReportNotes& notes, FailureNumber failure_number) {
  screen.ClearRows(kContextRow, kLastMessageRow);
  screen.Locate(kContextRow);
  screen.Beep(kFirstTone);
  screen.Beep(kSecondTone);
  // Only a reference is taken here: the note is copied before it is centred, so a long one is cut
  // on the screen but not in notes.
  const std::string& context = notes.failure_note.empty() ? notes.step_note : notes.failure_note;
  if (!context.empty()) {
    notes.message_text = context;
    screen.CentreMessage(notes.message_text);
    notes.message_text.clear();
  }
  if (NumberOf(failure_number) >= NumberOf(kFirstDiskFailure)) {
    DiskFailureLines(screen, notes, failure_number);
    return;
  }
  if (failure_number != FailureNumber::kNone) {
    // NumberText puts a blank before a positive number, so 61 gives " ++ TRACEBACK: 61".
    CentreOn(screen, notes, kTracebackRow, " ++ TRACEBACK:" + NumberText(NumberOf(failure_number)));
  }
  screen.ClearRows(kMessageRow, kLastMessageRow);
  CentreOn(screen, notes, kMessageRow, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  CentreOn(screen, notes, kLastMessageRow,
           " Program will terminate in 5 seconds - or strike any key ");
  screen.TimedWait(kReadingWaitSeconds);
}

void ShowResultCodeReport(ConsoleScreen& screen, ReportNotes& notes, int16_t result_code,
                          int32_t element) {
  // Clearing starts at the traceback row, so whatever row 20 shows stays.
  screen.ClearRows(kTracebackRow, kLastMessageRow);
  CentreOn(screen, notes, kMessageRow,
           "ECode error:" + NumberText(result_code) + ", Element:" + NumberText(element));
}

}  // namespace freshet
