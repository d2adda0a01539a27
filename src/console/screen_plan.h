// Where the run shows what on its screen, in which colours, and how long a
// report waits.
//
// Rows and columns count from 1. Colours are the foreground asked for on
// background 0, which the screen adapts to colour or monochrome screens,
// unless said otherwise.
#ifndef FRESHET_CONSOLE_SCREEN_PLAN_H_
#define FRESHET_CONSOLE_SCREEN_PLAN_H_

#include <cstdint>

namespace freshet {

// --- The progress screen.
// Rows 1 to 5: the frame and the banner (title on row 2, credit lines on
// rows 3 and 4, the separator on row 5).
constexpr int kConfigurationRow = 7;  // "Reading Configuration File"
constexpr int kFileDataRow = 8;       // "Reading File Data"
constexpr int kOutputSeparatorRow = 10;
// Rows 11 to 20: one per bulletin (row 10 + its number), from this column to
// the last column inside the frame.
constexpr int kOutputColumn = 24;
constexpr int kLastInsideColumn = 78;
constexpr int kOutputWidth = kLastInsideColumn - kOutputColumn + 1;
// What covers "Writing: " once a bulletin is done.
constexpr int kWritingPrefixLength = 9;
constexpr int kCompletionRow = 12;
// Rows cleared for the closing screen.
constexpr int kFirstClearedRow = 6;
constexpr int kLastClearedRow = 20;
// The memory lines at start.
constexpr int kCapacityRow = 22;
constexpr int kAdviceRow = 23;

// --- Messages that end the run at once.
// A configuration file name that is refused: the screen is cleared first.
constexpr int kRefusalRow = 10;
constexpr int kRefusalColumn = 10;
// The far heap cannot be arranged.
constexpr int kSetmemRow = 22;
constexpr int kSetmemColumn = 30;

// --- The reports that end a failed run.
constexpr int kContextRow = 20;    // the failure or step note
constexpr int kTracebackRow = 21;  // " ++ TRACEBACK: N"
constexpr int kMessageRow = 22;
constexpr int kLastMessageRow = 23;
// The two tones of the fatal report, in Hz.
constexpr int16_t kFirstTone = 660;
constexpr int16_t kSecondTone = 550;
// How long a report waits for the user to read it (a key cuts it short).
constexpr int16_t kReadingWaitSeconds = 5;
constexpr int16_t kDiskFailureWaitSeconds = 15;

// --- Colours.
constexpr int kStepInProgress = 15;
constexpr int kStepDone = 11;
constexpr int kFixedLines = 7;
constexpr int kBackground = 0;
// Set directly, without the adaptation: the disk-failure wait line, and the
// screen as the program leaves it.
constexpr int kPlainForeground = 7;
constexpr int kPlainBackground = 0;

// --- At the end of every run the cursor goes to the bottom row, here.
constexpr int kExitColumn = 79;

}  // namespace freshet

#endif  // FRESHET_CONSOLE_SCREEN_PLAN_H_
