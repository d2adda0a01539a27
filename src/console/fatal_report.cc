#include "console/fatal_report.h"

#include "common/basic_text.h"

namespace freshet {
namespace {

constexpr int16_t kFirstTone = 660;
constexpr int16_t kSecondTone = 550;
constexpr int16_t kReadingSeconds = 5;
constexpr int16_t kDiskSeconds = 15;
constexpr int kFirstDiskFailure = 70;
constexpr int kAccessRefused = 70;
constexpr int kDoorOpen = 71;
constexpr int kFaultyDisk = 72;

void CentreOn(Program& program, int row, const std::string& text) {
  program.screen.Locate(row);
  program.state.message_text = text;
  program.screen.CentreMessage(program.state.message_text);
}

[[noreturn]] void DiskFailureLines(Program& program, int failure_number) {
  RunState& state = program.state;
  ConsoleScreen& screen = program.screen;
  if (failure_number == kAccessRefused) {
    state.message_text = "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
  } else if (failure_number == kDoorOpen) {
    state.message_text = "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
  } else if (failure_number == kFaultyDisk) {
    state.message_text = "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
  }
  screen.ClearRows(kMessageRow, kLastMessageRow);
  screen.Locate(kMessageRow);
  screen.CentreMessage(state.message_text);
  if (failure_number <= kFaultyDisk) {
    screen.SetColoursDirect(7, 0);
    CloseAllTextFiles(program);
    CentreOn(program, kLastMessageRow, "Program will terminate in 15 seconds - or strike any key");
    screen.TimedWait(kDiskSeconds);
  }
  ExitProgram(program, 1);
}

}  // namespace

void FatalReport(Program& program, int failure_number) {
  RunState& state = program.state;
  ConsoleScreen& screen = program.screen;
  screen.ClearRows(kContextRow, kLastMessageRow);
  screen.Locate(kContextRow);
  screen.Beep(kFirstTone);
  screen.Beep(kSecondTone);
  const std::string& context = state.failure_note.empty() ? state.step_note : state.failure_note;
  if (!context.empty()) {
    state.message_text = context;
    screen.CentreMessage(state.message_text);
    state.message_text.clear();
  }
  if (failure_number >= kFirstDiskFailure) DiskFailureLines(program, failure_number);
  CloseAllTextFiles(program);
  if (failure_number != 0) {
    CentreOn(program, kTracebackRow, " ++ TRACEBACK:" + NumberText(failure_number));
  }
  screen.ClearRows(kMessageRow, kLastMessageRow);
  CentreOn(program, kMessageRow, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  CloseAllTextFiles(program);
  CentreOn(program, kLastMessageRow, " Program will terminate in 5 seconds - or strike any key ");
  screen.TimedWait(kReadingSeconds);
  ExitProgram(program, 1);
}

void CheckResultCode(Program& program) {
  if (program.state.result_code > 0) ResultCodeReport(program);
}

void ResultCodeReport(Program& program) {
  RunState& state = program.state;
  program.screen.ClearRows(kTracebackRow, kLastMessageRow);
  CentreOn(program, kMessageRow,
           "ECode error:" + NumberText(state.result_code) +
               ", Element:" + NumberText(state.next_element));
  ExitProgram(program, 1);
}

}  // namespace freshet
