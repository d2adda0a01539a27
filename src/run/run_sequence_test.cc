#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include "dos/dos_services.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

const char kPleaseWriteDown[] = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const char kFiveSeconds[] = " Program will terminate in 5 seconds - or strike any key ";
const char kWritesA[] = "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n";

TEST(ConfigurationFileName, FromTheCommandLine) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"", "FRESHET.CFG"},       {"/CFG=X", "FRESHET.CFG"},         {"/CFG=XY", "XY"},
      {"/cfg=my.cfg", "MY.CFG"}, {"  /CFG=A.CFG /Q  ", "A.CFG /Q"}, {"/Q /CFG= B.CFG ", "B.CFG"},
      {"/CFG=", "FRESHET.CFG"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigurationFileName(c.line), c.name) << c.line;
}

TEST(ConfigurationFileName, RefusedExtensions) {
  EXPECT_TRUE(HasRefusedExtension("X.DAT"));
  EXPECT_TRUE(HasRefusedExtension("X.EXE"));
  EXPECT_TRUE(HasRefusedExtension("A.BAT"));
  EXPECT_FALSE(HasRefusedExtension("X.DA"));
  EXPECT_FALSE(HasRefusedExtension("XDAT"));
  EXPECT_FALSE(HasRefusedExtension("X.CFG"));
  EXPECT_FALSE(HasRefusedExtension("X.DATA"));
  EXPECT_FALSE(HasRefusedExtension("A.B.DAT"));
}

TEST(DirectoryPrefix, Forms) {
  std::string nul(1, '\0');
  EXPECT_EQ(DirectoryPrefix("WILDCAT" + nul + "   ", 3, true), "C:\\WILDCAT\\");
  EXPECT_EQ(DirectoryPrefix(nul + "   ", 3, true), "C:\\\\");
  EXPECT_EQ(DirectoryPrefix("d:\\util" + nul, 3, true), "D:\\UTIL\\");
  EXPECT_EQ(DirectoryPrefix("D:\\UTIL\\" + nul, 3, true), "D:\\UTIL\\\\");
  EXPECT_EQ(DirectoryPrefix("\\UTIL" + nul, 4, true), "D:\\\\UTIL\\");
}

class RunTest : public ::testing::Test {
 protected:
  // A failure found by the program: its note on row 20, the 5-second wait's
  // line (but no wait: the screen is printed at the end), no bulletin.
  void ExpectFoundFailure(const std::string& note) {
    EXPECT_EQ(board_.Row(20), FramedRow(note));
    EXPECT_EQ(board_.Row(21), FramedRow(""));
    EXPECT_EQ(board_.Row(22), FramedRow(kPleaseWriteDown));
    EXPECT_EQ(board_.Row(23), FramedRow(kFiveSeconds));
    EXPECT_TRUE(board_.host.waits.empty());
    EXPECT_EQ(CountLines(board_.host.output), 25);  // the 25-row dump
    EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{});
  }
  TestBoard board_{TestBoard::Storage::kMemory};
};

// Where the configuration file is looked for, and what is reported when it
// is not found.
struct LocateCase {
  const char* name;
  const char* config_at;  // where "OUTFILE=C:\BBS\DISP\A.TXT" is written; nullptr: nowhere
  const char* command_line;
  const char* path;  // FRESHET_PATH; nullptr: unset
  // Row 20 of the failure; nullptr: the run writes A.TXT.
  const char* report;
  const char* drives = nullptr;             // FRESHET_DRIVES instead of the board's
  const char* working_directory = nullptr;  // instead of C:\WILDCAT
};

class LocateConfigurationTest : public RunTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateConfigurationTest, FindsItOrReportsIt) {
  const LocateCase& c = GetParam();
  if (c.config_at != nullptr) board_.Write(c.config_at, kWritesA);
  if (c.path != nullptr) board_.host.env["FRESHET_PATH"] = c.path;
  if (c.drives != nullptr) board_.host.env["FRESHET_DRIVES"] = c.drives;
  if (c.working_directory != nullptr) board_.host.working_directory = c.working_directory;
  if (c.report == nullptr) {
    ASSERT_EQ(board_.Run(c.command_line), 0) << board_.host.output;
    EXPECT_EQ(board_.Row(12), FramedRow("Output file is complete."));
    EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(board_.Bulletin("A.TXT"), PlainBulletinHead(""));
    EXPECT_TRUE(board_.host.waits.empty());
  } else {
    ASSERT_EQ(board_.Run(c.command_line), 1) << board_.host.output;
    ExpectFoundFailure(c.report);
  }
}

const char kDefaultNotFound[] = "FRESHET.CFG -- not found.  See documentation.";

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateConfigurationTest,
    ::testing::Values(
        LocateCase{"NoConfigurationFileAnywhere", nullptr, "", nullptr, kDefaultNotFound},
        LocateCase{"InTheCurrentDirectory", "c/WILDCAT/FRESHET.CFG", "", nullptr, nullptr},
        LocateCase{"NamedWithItsFullPath", "c/CFGS/MY.CFG", "/CFG=c:\\cfgs\\my.cfg", nullptr,
                   nullptr},
        LocateCase{"FullPathToNoFile", "c/CFGS/MY.CFG", "/CFG=C:\\CFGS\\NONE.CFG", nullptr,
                   "C:\\CFGS\\NONE.CFG -- not found.  See documentation."},
        LocateCase{"NameWithABlankAndAnOption", nullptr, "/CFG=A.CFG /Q", nullptr,
                   "A.CFG /Q -- not found.  See documentation."},
        LocateCase{"InASubdirectoryOfTheCurrentOne", "c/WILDCAT/SUB/A.CFG", "/CFG=SUB\\A.CFG",
                   nullptr, nullptr},
        LocateCase{"FoundAlongThePath", "c/UTIL/FRESHET.CFG", "", "C:\\UTIL", nullptr},
        LocateCase{"PathElementEndingInABackslash", "c/UTIL/FRESHET.CFG", "", "C:\\UTIL\\",
                   nullptr},
        LocateCase{"PathElementInSmallLetters", "c/UTIL/FRESHET.CFG", "", "c:\\util", nullptr},
        LocateCase{"FoundInTheSecondPathElement", "c/UTIL/FRESHET.CFG", "", "C:\\X;C:\\UTIL",
                   nullptr},
        LocateCase{"PathElementWithoutADrive", "c/UTIL/FRESHET.CFG", "", "\\UTIL", nullptr},
        // A relative entry is looked up from the current directory, which has no UTIL.
        LocateCase{"RelativePathElementIsUnderTheCurrentDirectory", "c/UTIL/FRESHET.CFG", "",
                   "UTIL", kDefaultNotFound},
        LocateCase{"EmptyPathElementEndsTheSearch", "c/UTIL/FRESHET.CFG", "", "C:\\X;;C:\\UTIL",
                   kDefaultNotFound},
        LocateCase{"PathElementsWithoutTheFile", "c/UTIL/FRESHET.CFG", "", "C:\\NONE",
                   kDefaultNotFound},
        LocateCase{"MalformedDriveMap", "c/WILDCAT/FRESHET.CFG", "", nullptr,
                   "FRESHET_DRIVES: no '=' in \"C:/tmp\"", "C:/tmp"},
        LocateCase{"WorkingDirectoryUnderNoDrive", "c/WILDCAT/FRESHET.CFG", "", nullptr,
                   kDefaultNotFound, nullptr, "/"}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

TEST_F(RunTest, RefusedConfigurationName) {
  board_.Write("c/WILDCAT/X.DAT", kWritesA);
  EXPECT_EQ(board_.Run("/CFG=X.DAT"), 1);
  EXPECT_EQ(board_.Row(10), "         X.DAT - not a valid configuration file.");
  EXPECT_EQ(board_.Row(1), "");
  EXPECT_TRUE(board_.host.waits.empty());
  EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{});
}

TEST_F(RunTest, StartScreenAndCompletion) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  EXPECT_EQ(board_.Run(), 0);
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += "\u2550";
  EXPECT_EQ(board_.Row(1), "\u2554" + rule + "\u2557");
  EXPECT_EQ(board_.Row(2), FramedRow(" FRESHET version 0.51\xE1 for Wildcat! 4.x "));
  EXPECT_EQ(board_.Row(12), FramedRow("Output file is complete."));
  EXPECT_EQ(board_.Row(22), FramedRow("System memory allows processing up to 12429 files."));
  EXPECT_EQ(board_.Row(23), FramedRow("Remove memory resident software if more files are needed."));
  for (int row : {7, 8, 10, 11}) EXPECT_EQ(board_.Row(row), FramedRow("")) << row;
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), PlainBulletinHead("12/06/26"));
}

TEST_F(RunTest, PluralCompletion) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\DISP\\B.TXT"});
  EXPECT_EQ(board_.Run(), 0);
  EXPECT_EQ(board_.Row(12), FramedRow("Output files are complete."));
  EXPECT_EQ(board_.Bulletin("A.TXT"), PlainBulletinHead(""));
  EXPECT_EQ(board_.Bulletin("B.TXT"), PlainBulletinHead(""));
}

// Whatever the command line holds, the run ends in its report or its
// completion, and the dump has its 25 rows. A valid FRESHET.CFG is there, so
// a line that names no other file completes.
TEST_F(RunTest, HostileCommandLines) {
  board_.Write("c/WILDCAT/FRESHET.CFG", kWritesA);
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::string long_name = std::string(5000, '\\') + "X.CFG";
  const std::string deep_name = "C:\\" + std::string(300, 'D') + "\\X.CFG";
  struct Case {
    std::string line;
    int status;
    int row;           // the row that tells
    std::string text;  // what it shows
  } cases[] = {
      {std::string(100000, 'A'), 0, 12, FramedRow("Output file is complete.")},
      {all_bytes, 0, 12, FramedRow("Output file is complete.")},
      // A note longer than the screen is cut to its 76 columns.
      {"/CFG=" + all_bytes, 1, 20, FramedRow(all_bytes.substr(0, 76))},
      // The refusal starts at row 10, column 10 and runs on over the screen,
      // which scrolls: 9 + 100,000 characters fill whole rows but for 9.
      {"/CFG=" + std::string(100000, 'x') + ".DAT", 1, 24,
       std::string(9, 'X') + ".DAT - not a valid configuration file."},
      {"/CFG=" + long_name, 1, 20, FramedRow(long_name.substr(0, 76))},
      {"/CFG=" + deep_name, 1, 20, FramedRow(deep_name.substr(0, 76))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 30));
    board_.Remove("c/BBS/DISP/A.TXT");
    EXPECT_EQ(board_.Run(c.line), c.status);
    EXPECT_EQ(CountLines(board_.host.output), 25);
    EXPECT_EQ(board_.Row(c.row), c.text);
    EXPECT_EQ(board_.Exists("c/BBS/DISP/A.TXT"), c.status == 0);
  }
}

// An OUTFILE= line that names one of the board's own files (a slip in
// FRESHET.CFG) leaves it as it is and ends in a failure: the program never
// writes any of the board's files.
TEST_F(RunTest, AnOutfileThatNamesABoardFileLeavesItAlone) {
  board_.WriteAllfiles({NewUpload("A.ZIP")});
  board_.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
  board_.WriteConfig({"OUTFILE=C:\\WILDCAT\\ALLFILES.DAT", "OUTFILE=C:\\WILDCAT\\MAKEWILD.DAT",
                      "OUTFILE=C:\\WILDCAT\\FRESHET.RIP", "OUTFILE=C:\\WILDCAT\\FRESHET.CFG"});
  const std::vector<std::string> names = {"ALLFILES.DAT", "MAKEWILD.DAT", "FRESHET.RIP",
                                          "FRESHET.CFG"};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(board_.Read("c/WILDCAT/" + name));
  EXPECT_EQ(board_.Run(), 1);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(board_.Read("c/WILDCAT/" + names[i]), before[i]) << names[i];
  }
}

// The heap decides the store's capacity, shown on row 22; a heap that cannot
// be used ends the run before the frame is drawn, and standard error says
// what is wrong with it and which values work.
struct HeapCase {
  const char* name;
  const char* heap;  // FRESHET_HEAP; nullptr: unset
  int status;
  std::string row22;
  std::string error;  // standard error, all of it
};

void PrintTo(const HeapCase& c, std::ostream* os) {
  *os << c.name;
}

class HeapTest : public RunTest, public ::testing::WithParamInterface<HeapCase> {};

TEST_P(HeapTest, CapacityStep) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT", "DAYSOLD=14"});
  if (GetParam().heap != nullptr) board_.host.env["FRESHET_HEAP"] = GetParam().heap;
  EXPECT_EQ(board_.Run(), GetParam().status);
  EXPECT_EQ(board_.Row(22), GetParam().row22);
  EXPECT_EQ(board_.host.errors, GetParam().error);
  if (GetParam().status == 0) {
    EXPECT_EQ(board_.Bulletin("A.TXT"), PlainBulletinHead("12/06/26"));
  } else {
    EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{});
  }
}

const std::string kNoSetmem = std::string(29, ' ') + "Unable to use Setmem";
// What every refused heap is told: the values that work.
const std::string kHeapValues =
    "; give a number of bytes from 65825 to 626664 (600000 when it is not set)\n";
std::string NotANumber(const std::string& text) {
  return "freshet: FRESHET_HEAP: \"" + text + "\" is not a whole number" + kHeapValues;
}
std::string TooSmall(const std::string& text) {
  return "freshet: FRESHET_HEAP: " + text + " is too small for the record store" + kHeapValues;
}
std::string TooLarge(const std::string& text) {
  return "freshet: FRESHET_HEAP: " + text + " is more than the record store can use" + kHeapValues;
}

// Worked out by hand: the heap beyond the kept 65,536 bytes is the store's
// memory, in whole paragraphs; its capacity is that / 43 rounded; it must
// hold (capacity + 1) * 5 + 256 bytes of index and work area, and capacity +
// 1 may not pass 13,050.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapTest,
    ::testing::Values(
        HeapCase{"DefaultHeap", nullptr, 0,
                 FramedRow("System memory allows processing up to 12429 files."), ""},
        // floor((34464 + 21) / 43) = 801
        HeapCase{"SmallerHeapShowsItsCapacity", "100000", 0,
                 FramedRow("System memory allows processing up to 801 files."), ""},
        // Nothing beyond the kept heap.
        HeapCase{"Zero", "0", 1, kNoSetmem, TooSmall("0")},
        HeapCase{"HeapNotAbove65536", "65536", 1, kNoSetmem, TooSmall("65536")},
        // 1 byte: one paragraph of 16 bytes, capacity 0, index 261 bytes.
        HeapCase{"OneByteBeyondTheKeptHeap", "65537", 1,
                 std::string(26, ' ') + "ECode error: 7, Element: 0", TooSmall("65537")},
        // 288 bytes, capacity 7: an index of 296 bytes does not fit.
        HeapCase{"JustBelowTheSmallestUseful", "65824", 1,
                 std::string(26, ' ') + "ECode error: 7, Element: 7", TooSmall("65824")},
        // 289 bytes: 19 paragraphs, 304 bytes, capacity 7; the index fits.
        HeapCase{"SmallestUseful", "65825", 0,
                 FramedRow("System memory allows processing up to 7 files."), ""},
        // 561,128 bytes: capacity 13,049, the most.
        HeapCase{"LargestUseful", "626664", 0,
                 FramedRow("System memory allows processing up to 13049 files."), ""},
        HeapCase{"JustAboveTheLargestUseful", "626665", 1,
                 std::string(24, ' ') + "ECode error: 7, Element: 13050", TooLarge("626665")},
        // 1,934,464 bytes give a capacity of 44,988: more than the store holds.
        HeapCase{"HeapLargerThanTheStoreHolds", "2000000", 1,
                 std::string(24, ' ') + "ECode error: 7, Element: 44988", TooLarge("2000000")},
        HeapCase{"LargestSignedThirtyTwoBits", "2147483647", 1,
                 std::string(23, ' ') + "ECode error: 7, Element: 49939956",
                 TooLarge("2147483647")},
        // A number no heap can have.
        HeapCase{"PastThirtyTwoBits", "2147483648", 1, kNoSetmem, TooLarge("2147483648")},
        HeapCase{"TwentyDigits", "99999999999999999999", 1, kNoSetmem,
                 TooLarge("99999999999999999999")},
        HeapCase{"HeapNotANumber", "abc", 1, kNoSetmem, NotANumber("abc")},
        HeapCase{"EmptyHeap", "", 1, kNoSetmem, NotANumber("")},
        HeapCase{"HeapWithAFraction", "600000.5", 1, kNoSetmem, NotANumber("600000.5")},
        HeapCase{"Negative", "-1", 1, kNoSetmem, NotANumber("-1")},
        HeapCase{"PlusSign", "+600000", 1, kNoSetmem, NotANumber("+600000")},
        HeapCase{"LeadingBlank", " 600000", 1, kNoSetmem, NotANumber(" 600000")},
        HeapCase{"Hexadecimal", "0x93000", 1, kNoSetmem, NotANumber("0x93000")}),
    [](const ::testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
