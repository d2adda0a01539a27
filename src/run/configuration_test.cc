/*
 * Tests the configuration reader at two levels. The ConfigurationLines tests feed single lines to
 * ApplyConfigurationLine and look at the Settings it fills. The ConfigurationFile tests write a
 * whole file to a TestBoard, run the program on it, and judge the exit status, the screen rows and
 * the bulletins written. The second level covers what single lines cannot show: line ends, the
 * end-of-file mark, files that cannot be read, and the report on the screen.
 */
#include "run/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/test_board.h"

namespace freshet {
namespace {

// Today is passed in and the cases write their cut-off days as differences from it, so the line
// tests do not depend on the clock.
constexpr int32_t kToday = 46374;  // 20 December 2026

// One file's lines and their outcome. specs and cutoff are compared only when accepted is true; a
// cutoff of 0 then means that no DAYSOLD= line was given.
struct LinesCase {
  const char* name;
  std::vector<std::string> lines;
  bool accepted;
  std::vector<std::string> specs;
  int32_t cutoff;
};

class ConfigurationLinesTest : public ::testing::TestWithParam<LinesCase> {};

// The lines of one configuration file, as ReadConfiguration applies them.
TEST_P(ConfigurationLinesTest, Lines) {
  const LinesCase& c = GetParam();
  Settings state;
  bool ok = true;
  // The && stops at the first refused line, as Read does, so later lines are no longer applied.
  for (const std::string& line : c.lines)
    ok = ok && ApplyConfigurationLine(line, kToday, state).ok();
  // Read refuses a file that leaves no bulletin. The check is repeated here because
  // ApplyConfigurationLine sees one line at a time and cannot make it.
  ok = ok && !state.output_specs.empty();
  EXPECT_EQ(ok, c.accepted);
  if (c.accepted) {
    std::vector<std::string> texts;
    for (const OutputSpec& spec : state.output_specs) texts.push_back(spec.text);
    EXPECT_EQ(texts, c.specs);
    EXPECT_EQ(state.cutoff_day, c.cutoff);
  }
}

const std::vector<std::string> kOne = {"C:\\X.BBS"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationLinesTest,
    ::testing::Values(
        LinesCase{"Example",
                  {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE",
                   "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP", "EXCLUDE=3,10-12,200", "DAYSOLD=14"},
                  true,
                  {"C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE", "C:\\BBS\\DISP\\NEWFILES.RIP"},
                  kToday - 14},
        LinesCase{"SmallLetters",
                  {"outfile=c:\\bbs\\disp\\newfiles.bbs /cls", "daysold=14"},
                  true,
                  {"C:\\BBS\\DISP\\NEWFILES.BBS /CLS"},
                  kToday - 14},
        LinesCase{"BlankBeforeKey", {" OUTFILE=C:\\X.BBS"}, false, {}, 0},
        LinesCase{"BlanksAroundEquals", {"OUTFILE = C:\\X.BBS"}, false, {}, 0},
        LinesCase{
            "InnerBlanksKept", {"OUTFILE=  C:\\X.BBS  /PAUSE  "}, true, {"C:\\X.BBS  /PAUSE"}, 0},
        LinesCase{
            "NoDrive", {"OUTFILE=X.BBS", "OUTFILE=\\BBS\\X.BBS", "OUTFILE=C:X.BBS"}, false, {}, 0},
        LinesCase{"ColonBackslashLater", {"OUTFILE=CC:\\X.BBS"}, false, {}, 0},
        LinesCase{
            "Remarks", {"; remark", "", "OUTFILES=C:\\Y", "OUTFILE=C:\\X.BBS"}, true, kOne, 0},
        LinesCase{"DaysOne", {"OUTFILE=C:\\X.BBS", "DAYSOLD=1"}, true, kOne, kToday - 1},
        LinesCase{"Days180", {"OUTFILE=C:\\X.BBS", "DAYSOLD=180"}, true, kOne, kToday - 180},
        LinesCase{"Days180Half", {"OUTFILE=C:\\X.BBS", "DAYSOLD=180.5"}, true, kOne, kToday - 180},
        LinesCase{"Days7Half", {"OUTFILE=C:\\X.BBS", "DAYSOLD=7.5"}, true, kOne, kToday - 8},
        LinesCase{"Days6Half", {"OUTFILE=C:\\X.BBS", "DAYSOLD=  6.5days"}, true, kOne, kToday - 6},
        LinesCase{"DaysLaterWins",
                  {"OUTFILE=C:\\X.BBS", "DAYSOLD=10", "DAYSOLD=3"},
                  true,
                  kOne,
                  kToday - 3},
        LinesCase{"Days0", {"OUTFILE=C:\\X.BBS", "DAYSOLD=0"}, false, {}, 0},
        LinesCase{"Days181", {"OUTFILE=C:\\X.BBS", "DAYSOLD=181"}, false, {}, 0},
        LinesCase{"DaysAbc", {"OUTFILE=C:\\X.BBS", "DAYSOLD=abc"}, false, {}, 0},
        LinesCase{"DaysEmpty", {"OUTFILE=C:\\X.BBS", "DAYSOLD="}, false, {}, 0},
        LinesCase{"DaysHalf", {"OUTFILE=C:\\X.BBS", "DAYSOLD=0.5"}, false, {}, 0},
        LinesCase{"DaysNegative", {"OUTFILE=C:\\X.BBS", "DAYSOLD=-14"}, false, {}, 0},
        LinesCase{"ExcludeError", {"OUTFILE=C:\\X.BBS", "EXCLUDE=1000-1010"}, false, {}, 0}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// Lines eleven and twelve are skipped, not refused: the status stays ok, and the first ten keep
// their order.
TEST(ConfigurationLines, TwelveOutfilesKeepTheFirstTen) {
  Settings state;
  for (int i = 1; i <= 12; ++i) {
    ASSERT_TRUE(
        ApplyConfigurationLine("OUTFILE=C:\\B" + std::to_string(i) + ".TXT", kToday, state).ok());
  }
  ASSERT_EQ(state.output_specs.size(), 10u);
  EXPECT_EQ(state.output_specs[0].text, "C:\\B1.TXT");
  EXPECT_EQ(state.output_specs[9].text, "C:\\B10.TXT");
}

TEST(ConfigurationLines, DaysOldGivesTheCutOffText) {
  Settings state;
  ASSERT_TRUE(ApplyConfigurationLine("DAYSOLD=14", kToday, state).ok());
  // 46374 - 14 = 46360, which is 6 December 2026.
  EXPECT_EQ(state.cutoff_day, 46360);
  EXPECT_EQ(state.cutoff_date_text, "12/06/26");
  // Fresh Settings are what a file without a DAYSOLD= line leaves: cut-off day 0 and no date text.
  Settings none;
  EXPECT_EQ(none.cutoff_day, 0);
  EXPECT_EQ(none.cutoff_date_text, "");
}

TEST(ConfigurationLines, TwoExcludeLines) {
  Settings state;
  ASSERT_TRUE(ApplyConfigurationLine("EXCLUDE=3-5", kToday, state).ok());
  ASSERT_TRUE(ApplyConfigurationLine("exclude= 7-9", kToday, state).ok());
  for (int area = 1; area <= 10; ++area) {
    // The second list adds to the first instead of replacing it. Areas 2, 6 and 10 lie just
    // outside the two ranges and must stay 0.
    bool excluded = (area >= 3 && area <= 5) || (area >= 7 && area <= 9);
    EXPECT_EQ(state.excluded_areas[area], excluded ? 255 : 0) << area;
  }
}

// The whole file, read by the program.
class ConfigurationFileTest : public ::testing::Test {
 protected:
  // The bytes go in as they are, so a case decides its own line ends. A later call in the same
  // test replaces the file but runs on the same board.
  int RunWith(const std::string& bytes) {
    board_.Write("c/WILDCAT/FRESHET.CFG", bytes);
    return board_.Run();
  }
  // The run ended in the bad format report and wrote no bulletin.
  void ExpectBadFormat() {
    EXPECT_EQ(board_.Row(20),
              FramedRow("Configuration file: FRESHET.CFG bad format. See documentation."));
    EXPECT_EQ(board_.Row(22), FramedRow(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"));
    EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{});
  }
  TestBoard board_{TestBoard::Storage::kMemory};
};

TEST_F(ConfigurationFileTest, ShowsTheStepOnRowSeven) {
  // There is no OUTFILE= line, so the run is refused; the step's message is still on row 7 beside
  // the report.
  EXPECT_EQ(RunWith("DAYSOLD=14\r\n"), 1);
  EXPECT_EQ(board_.Row(7), FramedRow("Reading Configuration File"));
  ExpectBadFormat();
}

// The report's text is the constant kBadFormatNote, so it says FRESHET.CFG even when /CFG= names
// another file.
TEST_F(ConfigurationFileTest, BadFormatNamesTheDefaultNameWhateverTheFile) {
  board_.Write("c/WILDCAT/OTHER.CFG", "EXCLUDE=,5\r\n");
  EXPECT_EQ(board_.Run("/CFG=OTHER.CFG"), 1);
  ExpectBadFormat();
}

TEST_F(ConfigurationFileTest, LineEndsAndCtrlZ) {
  // A bare line feed ends a line as CR LF does, and Ctrl-Z (0x1A) ends the file: C.TXT behind it
  // is not written.
  EXPECT_EQ(RunWith("OUTFILE=C:\\BBS\\DISP\\A.TXT\nOUTFILE=C:\\BBS\\DISP\\B.TXT\r\n\x1A"
                    "OUTFILE=C:\\BBS\\DISP\\C.TXT\r\n"),
            0);
  EXPECT_EQ(board_.List("c/BBS/DISP"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(board_.Bulletin("A.TXT"), PlainBulletinHead(""));
  EXPECT_EQ(board_.Bulletin("B.TXT"), PlainBulletinHead(""));
  // A last line without a line end counts.
  EXPECT_EQ(RunWith("OUTFILE=C:\\BBS\\DISP\\D.TXT"), 0);
  EXPECT_EQ(board_.Bulletin("D.TXT"), PlainBulletinHead(""));
}

// The first four hold no OUTFILE= line and could not be accepted anyway; what counts is that a
// megabyte in one line or a list of 100,000 ranges still ends in the orderly report.
TEST_F(ConfigurationFileTest, HostileFilesEndInTheBadFormatReport) {
  const std::string cases[] = {
      "",
      std::string(1 << 20, 'A'),
      "EXCLUDE=" + std::string(1 << 20, '1') + "\r\n",
      "EXCLUDE=" +
          [] {
            std::string s;
            for (int i = 0; i < 100000; ++i) s += "1-999,";
            return s;
          }() +
          "32761\r\n",
      std::string("OUTFILE=C:\\BBS\\DISP\\A.TXT\r\nDAYSOLD=1\0\0\0", 35) +
          "\r\nDAYSOLD=" + std::string(400, '9') + "\r\n",
  };
  for (const std::string& bytes : cases) {
    // Some cases are a megabyte long; forty bytes keep the failure message short.
    SCOPED_TRACE(bytes.substr(0, 40));
    EXPECT_EQ(RunWith(bytes), 1);
    ExpectBadFormat();
  }
}

TEST_F(ConfigurationFileTest, LongLinesAndNulBytesAreJustLines) {
  // The length 8 is given because a string built from the literal alone would end at the first
  // NUL: "REM " is four characters, then two NULs, CR and LF. The OUTFILE= line after both odd
  // lines must still count.
  EXPECT_EQ(RunWith(std::string(1 << 20, 'x') + "\r\n" + std::string("REM \0\0\r\n", 8) +
                    "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n"),
            0);
  EXPECT_EQ(board_.Bulletin("A.TXT"), PlainBulletinHead(""));
}

TEST_F(ConfigurationFileTest, DirectoryNamedAsTheFile) {
  // The name exists but cannot be read as a file; that failure ends in the same report as a bad
  // line.
  board_.MakeDir("c/WILDCAT/FRESHET.CFG");
  EXPECT_EQ(board_.Run(), 1);
  ExpectBadFormat();
}

// File permissions need the real disk, and a user whom they bind.
TEST(ConfigurationFileOnDisk, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  TestBoard board;
  board.Write("c/WILDCAT/OTHER.CFG", "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n");
  // Mode 0 takes the read permission from the owner too, so the file is there but cannot be read.
  ASSERT_EQ(chmod(board.HostPath("WILDCAT/OTHER.CFG").c_str(), 0), 0);
  EXPECT_EQ(board.Run("/CFG=OTHER.CFG"), 1);
  EXPECT_EQ(board.Row(20),
            FramedRow("Configuration file: FRESHET.CFG bad format. See documentation."));
  EXPECT_FALSE(board.Exists("c/BBS/DISP/A.TXT"));
}

}  // namespace
}  // namespace freshet
