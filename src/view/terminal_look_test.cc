/*
 * Runs ChooseAnsiLook over a table of destinations and NO_COLOR and TERM values, with one named
 * test per row. The rows are grouped by destination, and some set both variables to pin down which
 * one wins.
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
// A variable that is not set, as distinct from "", which is set but empty.
constexpr std::optional<std::string_view> kUnset;

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
struct LookCase {
  const char* name;
  Where destination;
  std::optional<std::string_view> no_color;
  std::optional<std::string_view> term;
  Look look;
};

// Makes GoogleTest describe a row by its name instead of dumping its bytes.
void PrintTo(const LookCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTerminalLook : public testing::TestWithParam<LookCase> {};

TEST_P(ViewTerminalLook, FollowsNoColorAndTerm) {
  const LookCase& c = GetParam();
  EXPECT_EQ(ChooseAnsiLook(c.destination, c.no_color, c.term), c.look);
}

// "dumb" together with NO_COLOR gives kPlain on a terminal, where TERM is looked at first, but
// kMonochrome on a pipe, where TERM plays no part. "DUMB" gives kColour because the match is
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewTerminalLook,
    testing::Values(
        LookCase{"TerminalColour", Where::kTerminal, kUnset, "xterm-256color", Look::kColour},
        LookCase{"TerminalLinux", Where::kTerminal, kUnset, "linux", Look::kColour},
        LookCase{"TerminalNoColor", Where::kTerminal, "1", "xterm", Look::kMonochrome},
        LookCase{"TerminalNoColorEmpty", Where::kTerminal, "", "xterm", Look::kMonochrome},
        LookCase{"TerminalDumb", Where::kTerminal, kUnset, "dumb", Look::kPlain},
        LookCase{"TerminalTermUnset", Where::kTerminal, kUnset, kUnset, Look::kPlain},
        LookCase{"TerminalTermEmpty", Where::kTerminal, kUnset, "", Look::kPlain},
        LookCase{"TerminalDumbAndNoColor", Where::kTerminal, "1", "dumb", Look::kPlain},
        LookCase{"TerminalDumbIsExact", Where::kTerminal, kUnset, "DUMB", Look::kColour},
        LookCase{"PipeColour", Where::kStandardOutput, kUnset, "xterm", Look::kColour},
        LookCase{"PipeTermUnset", Where::kStandardOutput, kUnset, kUnset, Look::kColour},
        LookCase{"PipeDumb", Where::kStandardOutput, kUnset, "dumb", Look::kColour},
        LookCase{"PipeNoColor", Where::kStandardOutput, "", "xterm", Look::kMonochrome},
        LookCase{"PipeNoColorDumb", Where::kStandardOutput, "yes", "dumb", Look::kMonochrome},
        LookCase{"FileColour", Where::kOutputFile, kUnset, "xterm", Look::kColour},
        LookCase{"FileNoColor", Where::kOutputFile, "1", "xterm", Look::kColour},
        LookCase{"FileDumb", Where::kOutputFile, kUnset, "dumb", Look::kColour},
        LookCase{"FileTermUnset", Where::kOutputFile, "", kUnset, Look::kColour}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
