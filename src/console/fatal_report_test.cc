/*
 * Checks the reports that end a failed run against a test host, reading the screen back as rows of
 * text. One table of cases drives two tests: one on a host that is no terminal, where nothing may
 * wait or take time, and one on a live screen, where the waits are compared too. Two single tests
 * cover the result-code report and the report that shows nothing. Finish comes before the rows are
 * read.
 */
#include "console/fatal_report.h"

#include <gtest/gtest.h>

#include "testing/test_host.h"

namespace freshet {
namespace {

// The name ends up in the test's name, so it must be unique in the table and made of plain letters
// and digits. The waits are in milliseconds and only the live-screen test reads them; an empty
// list means that no wait may happen.
struct ReportCase {
  const char* name;
  int failure;
  const char* context;
  std::string rows[4];  // 20 to 23, without the frame (the screen has none here)
  std::vector<int64_t> waits;
};

// A centred row as the dump shows it: trailing blanks removed.
std::string Centre(const std::string& text) {
  // A text of 45 characters gets 39 - 22 = 17 blanks and so starts in column 18. The subtraction
  // is unsigned, so the text may have at most 79 characters.
  std::string row = std::string(39 - text.size() / 2, ' ') + text;
  // For an empty text find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is an
  // empty row.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

class FatalReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FatalReportTest, Rows) {
  const ReportCase& c = GetParam();
  TestHost host;
  ConsoleScreen screen(host, host, host);
  ShowFatalReport(screen, c.context, static_cast<FailureNumber>(c.failure));
  screen.Finish();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DumpRow(host.output, 20 + i), c.rows[i]) << 20 + i;
  // Printed at the end: nobody to wait for.
  EXPECT_TRUE(host.waits.empty());
  EXPECT_EQ(host.clock_ms, 0);
}

// On a live screen the report waits its time for a key, after its tones.
TEST_P(FatalReportTest, WaitsOnALiveScreen) {
  const ReportCase& c = GetParam();
  TestHost host;
  host.terminal = true;
  host.env["TERM"] = "xterm";
  ConsoleScreen screen(host, host, host);
  screen.Begin();
  ShowFatalReport(screen, c.context, static_cast<FailureNumber>(c.failure));
  screen.Finish();
  EXPECT_EQ(host.waits, c.waits);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DumpRow(screen.Dump(), 20 + i), c.rows[i]) << 20 + i;
  }
}

const char kContext[] = "Error writing output file - check FRESHET.CFG";

// Number 0 shows no traceback line, 61 shows one, 70 to 72 have their own messages and the longer
// wait, and 76 leaves only the context. The long context is cut to 76 characters, and 39 - 38 = 1
// blank puts its start in column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalReportTest,
    ::testing::Values(
        ReportCase{"FoundByTheProgram",
                   0,
                   "FRESHET.CFG -- not found.  See documentation.",
                   {Centre("FRESHET.CFG -- not found.  See documentation."), "",
                    Centre(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"),
                    Centre(" Program will terminate in 5 seconds - or strike any key ")},
                   {5000}},
        ReportCase{"Traceback",
                   61,
                   kContext,
                   {Centre(kContext), Centre(" ++ TRACEBACK: 61"),
                    Centre(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"),
                    Centre(" Program will terminate in 5 seconds - or strike any key ")},
                   {5000}},
        ReportCase{
            "DoorOpen",
            71,
            kContext,
            {Centre(kContext), "", Centre("FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER"),
             Centre("Program will terminate in 15 seconds - or strike any key")},
            {15000}},
        ReportCase{
            "AccessRefused",
            70,
            "step note",
            {Centre("step note"), "", Centre("DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"),
             Centre("Program will terminate in 15 seconds - or strike any key")},
            {15000}},
        ReportCase{"FaultyDisk",
                   72,
                   kContext,
                   {Centre(kContext), "", Centre("FAULTY FLOPPY DISK - PLEASE USE ANOTHER"),
                    Centre("Program will terminate in 15 seconds - or strike any key")},
                   {15000}},
        ReportCase{"PathNotFound", 76, kContext, {Centre(kContext), "", "", ""}, {}},
        ReportCase{
            "LongContextIsCut",
            0,
            "0123456789012345678901234567890123456789012345678901234567890123456789012345678",
            {" 0123456789012345678901234567890123456789012345678901234567890123456789012345", "",
             Centre(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"),
             Centre(" Program will terminate in 5 seconds - or strike any key ")},
            {5000}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(ResultCodeReport, ShowsTheCodeAndElementAtOnce) {
  TestHost host;
  ConsoleScreen screen(host, host, host);
  Report report;
  report.kind = Report::Kind::kResultCode;
  // Set so that the empty row 20 below proves that this kind of report leaves the context out.
  report.context = "not shown";
  report.result_code = 258;
  report.element = 1;
  ShowReport(screen, report);
  screen.Finish();
  EXPECT_EQ(DumpRow(host.output, 20), "");
  EXPECT_EQ(DumpRow(host.output, 22), Centre("ECode error: 258, Element: 1"));
  EXPECT_TRUE(host.waits.empty());
  EXPECT_EQ(host.clock_ms, 0);  // no tones
}

// A failure without a report leaves the screen as it is.
TEST(NoReport, LeavesTheScreenAsItIs) {
  TestHost host;
  ConsoleScreen screen(host, host, host);
  // The kind stays at its default; a context alone must not bring up a report.
  Report report;
  report.context = "not shown";
  ShowReport(screen, report);
  screen.Finish();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(DumpRow(host.output, row), "") << row;
  EXPECT_EQ(host.clock_ms, 0);
}

}  // namespace
}  // namespace freshet
