/*
 * Checks ChooseAnsiLook against a table: a row holds one combination of --color, destination,
 * NO_COLOR and TERM, and the look it must yield. INSTANTIATE_TEST_SUITE_P turns the rows into
 * separate tests, which share one body and no state. The variables' values are passed as
 * arguments, so no row has to touch the real environment.
 */
#include "view/terminal_look.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace freshet {
namespace {

using Look = AnsiLook;
using Where = ViewDestination;
// Holds no value, which differs from "": an empty NO_COLOR still asks for no colours, while an
// unset one does not.
constexpr std::optional<std::string_view> kUnset;

// One row of the table. The string views point at literals, which live as long as the program, so
// rows can be copied freely.
struct LookCase {
  const char* name;
  ViewColor color;
  Where destination;
  std::optional<std::string_view> no_color;
  std::optional<std::string_view> term;
  Look look;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside LookCase;
// without it a failing row may be shown as raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTerminalLook : public testing::TestWithParam<LookCase> {};

TEST_P(ViewTerminalLook, FollowsColorThenTermAndNoColor) {
  const LookCase& c = GetParam();
  EXPECT_EQ(ChooseAnsiLook(c.color, c.destination, c.no_color, c.term), c.look);
}

constexpr ViewColor kAuto = ViewColor::kAuto;
constexpr ViewColor kAlways = ViewColor::kAlways;
constexpr ViewColor kNever = ViewColor::kNever;

// The row names become part of the test names, so they must be unique and hold only letters and
// digits. Some rows pin the order of the checks: with TERM "dumb" and NO_COLOR "1" the result is
// kPlain, not kMonochrome, because TERM is weighed first. "DUMB" gives kColour, since the
// comparison regards case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewTerminalLook,
    testing::Values(
        // auto: colour codes only to a terminal that takes them.
        LookCase{"TerminalColour", kAuto, Where::kTerminal, kUnset, "xterm-256color",
                 Look::kColour},
        LookCase{"TerminalLinux", kAuto, Where::kTerminal, kUnset, "linux", Look::kColour},
        LookCase{"TerminalNoColor", kAuto, Where::kTerminal, "1", "xterm", Look::kMonochrome},
        LookCase{"TerminalNoColorEmpty", kAuto, Where::kTerminal, "", "xterm", Look::kMonochrome},
        LookCase{"TerminalDumb", kAuto, Where::kTerminal, kUnset, "dumb", Look::kPlain},
        LookCase{"TerminalTermUnset", kAuto, Where::kTerminal, kUnset, kUnset, Look::kPlain},
        LookCase{"TerminalTermEmpty", kAuto, Where::kTerminal, kUnset, "", Look::kPlain},
        LookCase{"TerminalDumbAndNoColor", kAuto, Where::kTerminal, "1", "dumb", Look::kPlain},
        LookCase{"TerminalDumbIsExact", kAuto, Where::kTerminal, kUnset, "DUMB", Look::kColour},
        LookCase{"PipeColourTerm", kAuto, Where::kStandardOutput, kUnset, "xterm", Look::kPlain},
        LookCase{"PipeTermUnset", kAuto, Where::kStandardOutput, kUnset, kUnset, Look::kPlain},
        LookCase{"PipeDumb", kAuto, Where::kStandardOutput, kUnset, "dumb", Look::kPlain},
        LookCase{"PipeNoColor", kAuto, Where::kStandardOutput, "", "xterm", Look::kPlain},
        LookCase{"FileColourTerm", kAuto, Where::kOutputFile, kUnset, "xterm", Look::kPlain},
        LookCase{"FileNoColor", kAuto, Where::kOutputFile, "1", "xterm", Look::kPlain},
        // always: the command line wins over NO_COLOR and TERM.
        LookCase{"AlwaysTerminal", kAlways, Where::kTerminal, kUnset, "xterm", Look::kColour},
        LookCase{"AlwaysTerminalNoColor", kAlways, Where::kTerminal, "1", "xterm", Look::kColour},
        LookCase{"AlwaysTerminalDumb", kAlways, Where::kTerminal, kUnset, "dumb", Look::kColour},
        LookCase{"AlwaysPipe", kAlways, Where::kStandardOutput, kUnset, kUnset, Look::kColour},
        LookCase{"AlwaysPipeNoColorDumb", kAlways, Where::kStandardOutput, "", "dumb",
                 Look::kColour},
        LookCase{"AlwaysFile", kAlways, Where::kOutputFile, "1", kUnset, Look::kColour},
        // never: no escape sequence anywhere.
        LookCase{"NeverTerminal", kNever, Where::kTerminal, kUnset, "xterm-256color", Look::kPlain},
        LookCase{"NeverPipe", kNever, Where::kStandardOutput, kUnset, "xterm", Look::kPlain},
        LookCase{"NeverFile", kNever, Where::kOutputFile, kUnset, "xterm", Look::kPlain}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
