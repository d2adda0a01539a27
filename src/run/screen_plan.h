// Where the run shows what on its screen, and in which colours.
#ifndef FRESHET_RUN_SCREEN_PLAN_H_
#define FRESHET_RUN_SCREEN_PLAN_H_

namespace freshet {

// Rows (and columns) of the progress screen.
constexpr int kConfigurationRow = 7;
constexpr int kFileDataRow = 8;
constexpr int kOutputSeparatorRow = 10;
constexpr int kOutputColumn = 24;
constexpr int kCompletionRow = 12;
constexpr int kCapacityRow = 22;
constexpr int kAdviceRow = 23;
constexpr int kRefusalRow = 10;
constexpr int kRefusalColumn = 10;
constexpr int kFirstClearedRow = 6;
constexpr int kLastClearedRow = 20;

// Colours asked for (on background 0); the screen adapts them.
constexpr int kStepInProgress = 15;
constexpr int kStepDone = 11;
constexpr int kFixedLines = 7;

}  // namespace freshet

#endif  // FRESHET_RUN_SCREEN_PLAN_H_
