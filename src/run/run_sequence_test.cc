#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "dos/dos_services.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

const char kPleaseWriteDown[] = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const char kFiveSeconds[] = " Program will terminate in 5 seconds - or strike any key ";

// What a centred line of the frame looks like in the dump (text in code page 437).
std::string Centred(const std::string& text) {
  int column = 40 - static_cast<int>(text.size() / 2);
  std::string row = "\u2551" + std::string(column - 2, ' ') + Cp437ToUtf8(text);
  int used = column - 1 + static_cast<int>(text.size());
  row += std::string(78 - used, ' ') + "\u2551";
  return row;
}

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
  TestBoard board_;
};

TEST_F(RunTest, NoConfigurationFileAnywhere) {
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_EQ(board_.Row(20), Centred("FRESHET.CFG -- not found.  See documentation."));
  EXPECT_EQ(board_.Row(21), Centred(""));
  EXPECT_EQ(board_.Row(22), Centred(kPleaseWriteDown));
  EXPECT_EQ(board_.Row(23), Centred(kFiveSeconds));
  EXPECT_EQ(board_.host.waits, std::vector<int64_t>{5000});
  // The 25-row dump.
  EXPECT_EQ(std::count(board_.host.output.begin(), board_.host.output.end(), '\n'), 25);
}

TEST_F(RunTest, RefusedConfigurationName) {
  EXPECT_EQ(board_.Run("/CFG=X.DAT"), 1);
  EXPECT_EQ(board_.Row(10), "         X.DAT - not a valid configuration file.");
  EXPECT_EQ(board_.Row(1), "");
  EXPECT_TRUE(board_.host.waits.empty());
}

TEST_F(RunTest, StartScreenAndCompletion) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  EXPECT_EQ(board_.Run(), 0);
  EXPECT_EQ(
      board_.Row(1), "\u2554" + [] {
        std::string s;
        for (int i = 0; i < 77; ++i) s += "\u2550";
        return s;
      }() + "\u2557");
  EXPECT_EQ(board_.Row(2), Centred(" FRESHET version 0.51\xE1 for Wildcat! 4.x "));
  EXPECT_EQ(board_.Row(12), Centred("Output file is complete."));
  EXPECT_EQ(board_.Row(22), Centred("System memory allows processing up to 12429 files."));
  EXPECT_EQ(board_.Row(23), Centred("Remove memory resident software if more files are needed."));
  for (int row : {7, 8, 10, 11}) EXPECT_EQ(board_.Row(row), Centred("")) << row;
  EXPECT_TRUE(FileExists(board_.HostPath("BBS/DISP/NEW.TXT")));
}

TEST_F(RunTest, PluralCompletion) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\DISP\\B.TXT"});
  EXPECT_EQ(board_.Run(), 0);
  EXPECT_EQ(board_.Row(12), Centred("Output files are complete."));
}

TEST_F(RunTest, ConfigurationNamedWithFullPath) {
  board_.dir.Write("c/CFGS/MY.CFG", "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n");
  EXPECT_EQ(board_.Run("/CFG=c:\\cfgs\\my.cfg"), 0);
  EXPECT_EQ(board_.Run("/CFG=C:\\CFGS\\NONE.CFG"), 1);
  EXPECT_EQ(board_.Row(20), Centred("C:\\CFGS\\NONE.CFG -- not found.  See documentation."));
}

TEST_F(RunTest, ConfigurationNameWithBlankAndOption) {
  EXPECT_EQ(board_.Run("/CFG=A.CFG /Q"), 1);
  EXPECT_EQ(board_.Row(20), Centred("A.CFG /Q -- not found.  See documentation."));
}

TEST_F(RunTest, ConfigurationInASubdirectoryOfTheCurrentOne) {
  board_.dir.Write("c/WILDCAT/SUB/A.CFG", "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n");
  EXPECT_EQ(board_.Run("/CFG=SUB\\A.CFG"), 0);
}

struct PathCase {
  const char* path;
  int status;
};

class ConfigurationOnPathTest : public RunTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ConfigurationOnPathTest, FoundAlongThePath) {
  board_.dir.Write("c/UTIL/FRESHET.CFG", "OUTFILE=C:\\BBS\\DISP\\A.TXT\r\n");
  board_.host.env["FRESHET_PATH"] = GetParam().path;
  EXPECT_EQ(board_.Run(), GetParam().status) << board_.host.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationOnPathTest,
                         ::testing::Values(PathCase{"C:\\UTIL", 0}, PathCase{"C:\\UTIL\\", 0},
                                           PathCase{"c:\\util", 0}, PathCase{"C:\\X;C:\\UTIL", 0},
                                           PathCase{"\\UTIL", 0},
                                           // A relative entry is looked up from the current
                                           // directory, which has no UTIL.
                                           PathCase{"UTIL", 1}, PathCase{"C:\\X;;C:\\UTIL", 1},
                                           PathCase{"C:\\NONE", 1}));

TEST_F(RunTest, AnyCommandLineEndsInAReport) {
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::string lines[] = {
      std::string(100000, 'A'),
      all_bytes,
      "/CFG=" + all_bytes,
      "/CFG=" + std::string(100000, 'x') + ".DAT",
      "/CFG=" + std::string(5000, '\\') + "X.CFG",
      "/CFG=C:\\" + std::string(300, 'D') + "\\X.CFG",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(board_.Run(line), 1) << line.substr(0, 30);
    EXPECT_EQ(std::count(board_.host.output.begin(), board_.host.output.end(), '\n'), 25);
  }
}

TEST_F(RunTest, MalformedDriveMap) {
  board_.host.env["FRESHET_DRIVES"] = "C:/tmp";
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_EQ(board_.Row(20), Centred("FRESHET_DRIVES: no '=' in \"C:/tmp\""));
}

TEST_F(RunTest, WorkingDirectoryUnderNoDrive) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT"});
  board_.host.working_directory = "/";
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_EQ(board_.Row(20), Centred("FRESHET.CFG -- not found.  See documentation."));
}

struct HeapCase {
  const char* heap;
  const char* row22;
  int column;
};

class HeapTest : public RunTest, public ::testing::WithParamInterface<HeapCase> {};

TEST_P(HeapTest, CapacityStep) {
  board_.host.env["FRESHET_HEAP"] = GetParam().heap;
  EXPECT_EQ(board_.Run(), 1);
  std::string row = board_.Row(22);
  EXPECT_EQ(row, std::string(GetParam().column - 1, ' ') + GetParam().row22);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapTest,
    ::testing::Values(HeapCase{"65536", "Unable to use Setmem", 30},
                      HeapCase{"abc", "Unable to use Setmem", 30},
                      HeapCase{"", "Unable to use Setmem", 30},
                      HeapCase{"600000.5", "Unable to use Setmem", 30},
                      // 1,934,464 bytes give a capacity of 44,988: more than the store holds.
                      HeapCase{"2000000", "ECode error: 7, Element: 44988", 25}));

TEST_F(RunTest, SmallerHeapShowsItsCapacity) {
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT"});
  board_.host.env["FRESHET_HEAP"] = "100000";
  EXPECT_EQ(board_.Run(), 0);
  // floor((34464 + 21) / 43) = 801
  EXPECT_EQ(board_.Row(22), Centred("System memory allows processing up to 801 files."));
}

}  // namespace
}  // namespace freshet
