/*
 * Checks ParseViewOptions with a table of command lines, each run as a test of its own. A row
 * holds the arguments and the result expected from them. Rows that should parse have every option
 * compared, while rows that should fail need only a non-empty error message.
 */
#include "view/view_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace freshet {
namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  // When false, the expected values below are not compared and merely fill the row.
  bool ok;
  ViewFormat format;
  const char* input;
  const char* output;
  bool help;
  bool version;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewOptionsParse : public testing::TestWithParam<OptionsCase> {};

TEST_P(ViewOptionsParse, ReadsCommandLine) {
  const OptionsCase& c = GetParam();
  ParsedViewOptions parsed = ParseViewOptions(c.args);
  // An assertion rather than an expectation: after a wrong ok, the comparisons below would only
  // add noise.
  ASSERT_EQ(parsed.ok, c.ok) << parsed.error;
  if (!c.ok) {
    // The wording is left open, so messages can change without touching the table.
    EXPECT_FALSE(parsed.error.empty());
    return;
  }
  EXPECT_EQ(parsed.options.format, c.format);
  EXPECT_EQ(parsed.options.input_path, c.input);
  EXPECT_EQ(parsed.options.output_path, c.output);
  EXPECT_EQ(parsed.options.show_help, c.help);
  EXPECT_EQ(parsed.options.show_version, c.version);
}

// Short names that keep the table rows compact.
constexpr ViewFormat kAnsi = ViewFormat::kAnsi;
constexpr ViewFormat kHtml = ViewFormat::kHtml;

// The lambda makes each row's name part of the test name, so names must be unique and free of
// spaces or dashes. "Help" puts an unknown option after "--help" to show that reading has stopped
// by then, and "DashDash" expects "--html" as the file name with the format still kAnsi.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewOptionsParse,
    testing::Values(
        OptionsCase{"FileOnly", {"NEWFILES.BBS"}, true, kAnsi, "NEWFILES.BBS", "", false, false},
        OptionsCase{"Html", {"--html", "a.bbs"}, true, kHtml, "a.bbs", "", false, false},
        OptionsCase{"HtmlAfterFile", {"a.bbs", "--html"}, true, kHtml, "a.bbs", "", false, false},
        OptionsCase{"Output",
                    {"--html", "--output", "o.html", "a"},
                    true,
                    kHtml,
                    "a",
                    "o.html",
                    false,
                    false},
        OptionsCase{
            "OutputEquals", {"--output=o.txt", "a"}, true, kAnsi, "a", "o.txt", false, false},
        OptionsCase{"ShortOutput", {"-o", "o", "a"}, true, kAnsi, "a", "o", false, false},
        OptionsCase{"DashDash", {"--", "--html"}, true, kAnsi, "--html", "", false, false},
        OptionsCase{"DashIsAFile", {"-"}, true, kAnsi, "-", "", false, false},
        OptionsCase{"Help", {"--help", "--bogus"}, true, kAnsi, "", "", true, false},
        OptionsCase{"ShortHelp", {"-h"}, true, kAnsi, "", "", true, false},
        OptionsCase{"Version", {"--version"}, true, kAnsi, "", "", false, true},
        OptionsCase{"NoFile", {}, false, kAnsi, "", "", false, false},
        OptionsCase{"NoFileWithHtml", {"--html"}, false, kAnsi, "", "", false, false},
        OptionsCase{"TwoFiles", {"a", "b"}, false, kAnsi, "", "", false, false},
        OptionsCase{"UnknownOption", {"--colour", "a"}, false, kAnsi, "", "", false, false},
        OptionsCase{"OutputWithoutName", {"a", "--output"}, false, kAnsi, "", "", false, false},
        OptionsCase{"OutputEmptyName", {"--output=", "a"}, false, kAnsi, "", "", false, false},
        OptionsCase{
            "OutputTwice", {"-o", "x", "-o", "y", "a"}, false, kAnsi, "", "", false, false}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
