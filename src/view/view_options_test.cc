/*
 * Checks ParseViewOptions by table: each OptionsCase row holds an argument list and what should
 * come of it, and one parameterised test body runs for every row. The body splits on the expected
 * ok: a refused row is judged by its message, an accepted one by its options, field by field. Rows
 * for file names, output, help and version come first, those for --color after them. A new rule of
 * the command line usually needs just a new row.
 */
#include "view/view_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace freshet {
namespace {

// The rows fill this by position, so a new field belongs at the end with a default value; put
// anywhere else, it shifts the values of the existing rows.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  // When this is false, only error below counts and the other expectations are fillers:
  // NoFileWithHtml passes --html and still says kAnsi.
  bool ok;
  ViewFormat format;
  const char* input;
  const char* output;
  bool help;
  bool version;
  ViewColor color = ViewColor::kAuto;
  const char* error = "";  // when !ok: the message, "" for any
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionsCase. A failing row is then shown by its name instead of a dump of its bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewOptionsParse : public testing::TestWithParam<OptionsCase> {};

TEST_P(ViewOptionsParse, ReadsCommandLine) {
  const OptionsCase& c = GetParam();
  ParsedViewOptions parsed = ParseViewOptions(c.args);
  // An ASSERT, because with the wrong ok the checks below would compare the wrong things. An
  // unexpected refusal prints its message along with the failure.
  ASSERT_EQ(parsed.ok, c.ok) << parsed.error;
  if (!c.ok) {
    EXPECT_FALSE(parsed.error.empty());
    // Rows without a message, such as TwoFiles, ask only that there is one. Rows with a message
    // pin its exact words, so a change of wording in ParseViewOptions has to be made in the table
    // as well.
    if (*c.error != '\0') {
      EXPECT_EQ(parsed.error, c.error);
    }
    return;
  }
  EXPECT_EQ(parsed.options.format, c.format);
  EXPECT_EQ(parsed.options.input_path, c.input);
  // One side is a std::string, so the text is compared and not the pointer. An empty string here
  // stands for standard output.
  EXPECT_EQ(parsed.options.output_path, c.output);
  EXPECT_EQ(parsed.options.show_help, c.help);
  EXPECT_EQ(parsed.options.show_version, c.version);
  // Checked for rows without --color too, where kAuto is expected. In ColorAfterDashDashIsAFile,
  // "--color=never" is the bulletin's name, so the colour stays kAuto.
  EXPECT_EQ(parsed.options.color, c.color);
}

constexpr ViewFormat kAnsi = ViewFormat::kAnsi;
constexpr ViewFormat kHtml = ViewFormat::kHtml;
constexpr ViewColor kAuto = ViewColor::kAuto;
constexpr ViewColor kAlways = ViewColor::kAlways;
constexpr ViewColor kNever = ViewColor::kNever;

// Several rows fix an order of reading. "--help --bogus" succeeds because reading stops at --help,
// while "--color=bad --help" fails because the bad value is met first. "--color=always a
// --color=never" gives kNever, since a later --color overwrites an earlier one. The function at
// the end makes each row's name part of the test's name, so googletest needs the names to be
// unique and free of spaces and dashes.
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
        OptionsCase{"OutputTwice", {"-o", "x", "-o", "y", "a"}, false, kAnsi, "", "", false, false},
        // --color.
        OptionsCase{"ColorAuto", {"--color=auto", "a"}, true, kAnsi, "a", "", false, false, kAuto},
        OptionsCase{
            "ColorAlways", {"a", "--color=always"}, true, kAnsi, "a", "", false, false, kAlways},
        OptionsCase{"ColorNever",
                    {"--color=never", "-o", "o", "a"},
                    true,
                    kAnsi,
                    "a",
                    "o",
                    false,
                    false,
                    kNever},
        OptionsCase{
            "ColorAloneIsAlways", {"--color", "a"}, true, kAnsi, "a", "", false, false, kAlways},
        OptionsCase{"LastColorCounts",
                    {"--color=always", "a", "--color=never"},
                    true,
                    kAnsi,
                    "a",
                    "",
                    false,
                    false,
                    kNever},
        OptionsCase{"ColorAfterDashDashIsAFile",
                    {"--", "--color=never"},
                    true,
                    kAnsi,
                    "--color=never",
                    "",
                    false,
                    false,
                    kAuto},
        OptionsCase{"ColorWithAnotherValue",
                    {"--color=sometimes", "a"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "option '--color' takes auto, always or never, not 'sometimes'"},
        OptionsCase{"ColorWithAnEmptyValue",
                    {"--color=", "a"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "option '--color' takes auto, always or never, not ''"},
        OptionsCase{"ColorValueIsCaseSensitive",
                    {"--color=NEVER", "a"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "option '--color' takes auto, always or never, not 'NEVER'"},
        // "--color never a": "never" is the bulletin, and the second name
        // says how to write it.
        OptionsCase{"ColorValueWithoutEquals",
                    {"--color", "never", "a"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "only one bulletin file can be shown: 'a' (for --color, write --color=never)"},
        OptionsCase{"ColorWithHtml",
                    {"--html", "--color=never", "a"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "option '--color' is for terminal text; an HTML page always has its colours"},
        OptionsCase{"BadColorBeforeHelpIsRead",
                    {"--color=bad", "--help"},
                    false,
                    kAnsi,
                    "",
                    "",
                    false,
                    false,
                    kAuto,
                    "option '--color' takes auto, always or never, not 'bad'"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
