/*
 * Runs the program on a test board and compares the bulletins it leaves there with expected text.
 * Most cases follow one path: records and a configuration are written, Run starts the program, and
 * Bulletin reads the file back. The expected text is a vector of lines, a head and then the
 * uploads, which Lines joins into one string, so a single wrong blank, colour code or line end
 * fails the comparison. SplitPoints is also called directly, and the failure case uses a real host
 * folder.
 */
#include "listing/listing_writer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/test_board.h"

namespace freshet {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Rule(int n) {
  return std::string(n, '\xCD');
}
std::string Blanks(int n) {
  return std::string(n, ' ');
}

// The head of a bulletin of "Test Board" without colour codes.
std::vector<std::string> PlainHead(const std::string& since = "12/06/26") {
  return PlainBulletinHeadLines(since);
}

// The widths follow from the texts. The board name with a blank on either side is 12 characters,
// hence Rule(12) between the corners. The heading with its date is 32 + 8 = 40, hence Rule(40)
// and, centred in 80 columns, (80 - 40) / 2 = 20 blanks. Colour codes are not counted.
std::vector<std::string> ColourHead() {
  std::string lead = "@07@" + Blanks(34) + "@1F@";
  return {lead + "\xC9" + Rule(12) + "\xBB@07@",
          lead + "\xBA Test Board \xBA@07@",
          lead + "\xC8" + Rule(12) + "\xBC@07@",
          " ",
          Blanks(20) + "@0E@Listing Of Files Uploaded Since 12/06/26",
          Blanks(20) + "@0C@" + Rule(40),
          " "};
}

// The two lines of the Zmodem() upload, and the blank line after them.
const std::vector<std::string> kZmodemPlain = {
    "ZMODEM.ZIP   Size:   184,320 | Zmodem protocol driver", "Date: 12/16/26  DL's:     17 | ",
    " "};
const std::vector<std::string> kZmodemColour = {
    "@0E@ZMODEM.ZIP  @0A@ Size:   184,320@0C@ | @0E@Zmodem protocol driver",
    "@0B@Date: 12/16/26  @0F@DL's:     17@0C@ | @0E@", " "};

// The standard library has no + for vectors. The left side is taken by value and appended to, so
// the shared constants stay unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

FileRecordSpec Zmodem() {
  FileRecordSpec r = NewUpload("ZMODEM.ZIP", 46370, "Zmodem protocol driver");
  r.size = 184320;
  r.downloads = 17;
  return r;
}

class BulletinTest : public ::testing::Test {
 protected:
  void Run(const std::vector<std::string>& config) {
    board_.WriteConfig(config);
    ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  }
  TestBoard board_{TestBoard::Storage::kMemory};
};

TEST_F(BulletinTest, PlainText) {
  board_.WriteAllfiles({Zmodem()});
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), Lines(PlainHead() + kZmodemPlain));
}

// Name and options are in lower case and /pause comes before /cls: neither matters, since @CLS@
// still opens the bulletin and @PAUSE@ closes it.
TEST_F(BulletinTest, ColourCodesWithClearAndPause) {
  board_.WriteAllfiles({Zmodem()});
  Run({"outfile=c:\\bbs\\disp\\new.bbs /pause /cls", "DAYSOLD=14"});
  EXPECT_EQ(board_.Bulletin("NEW.BBS"), Lines(std::vector<std::string>{"@CLS@"} + ColourHead() +
                                              kZmodemColour + std::vector<std::string>{"@PAUSE@"}));
}

TEST_F(BulletinTest, ColourFromTheOptionsAndPlainWithClear) {
  board_.WriteAllfiles({Zmodem()});
  Run({"OUTFILE=C:\\BBS\\DISP\\A.TXT /CLS", "OUTFILE=C:\\BBS\\DISP\\B.TXT X.BBS", "DAYSOLD=14"});
  EXPECT_EQ(board_.Bulletin("A.TXT"),
            Lines(std::vector<std::string>{"@CLS@"} + PlainHead() + kZmodemPlain));
  // ".BBS" anywhere on the line gives the colour codes.
  EXPECT_EQ(board_.Bulletin("B.TXT"), Lines(ColourHead() + kZmodemColour));
}

// The empty header line is dropped, the line of one blank is kept, and the last line, ended by LF
// alone, comes out with CR LF. The second RIP bulletin shows that the first does not use the
// header up.
TEST_F(BulletinTest, RipPreambleWithoutItsEmptyLines) {
  board_.WriteAllfiles({Zmodem()});
  board_.Write("c/WILDCAT/FRESHET.RIP", "!|a\r\n\r\n \r\n!|b\n");
  Run({"OUTFILE=C:\\BBS\\DISP\\A.RIP", "OUTFILE=C:\\BBS\\DISP\\B.RIP",
       "OUTFILE=C:\\BBS\\DISP\\C.BBS", "DAYSOLD=14"});
  std::string listing = Lines(ColourHead() + kZmodemColour);
  std::string preamble = Lines({"!|a", " ", "!|b"});
  EXPECT_EQ(board_.Bulletin("A.RIP"), preamble + listing);
  EXPECT_EQ(board_.Bulletin("B.RIP"), preamble + listing);
  EXPECT_EQ(board_.Bulletin("C.BBS"), listing);
}

TEST_F(BulletinTest, RipWithoutHeaderFileIsLikeBbs) {
  board_.WriteAllfiles({Zmodem()});
  Run({"OUTFILE=C:\\BBS\\DISP\\A.RIP", "OUTFILE=C:\\BBS\\DISP\\A.BBS", "DAYSOLD=14"});
  EXPECT_EQ(board_.Bulletin("A.RIP"), Lines(ColourHead() + kZmodemColour));
  EXPECT_EQ(board_.Bulletin("A.BBS"), Lines(ColourHead() + kZmodemColour));
}

TEST_F(BulletinTest, LongRipHeaderIsCopiedWhole) {
  std::string header;
  std::vector<std::string> lines;
  for (int i = 1; i <= 250; ++i) {
    lines.push_back(std::string("!|line ") + std::to_string(i));
    header += lines.back() + "\r\n";
  }
  board_.Write("c/WILDCAT/FRESHET.RIP", header);
  Run({"OUTFILE=C:\\BBS\\DISP\\A.RIP"});
  EXPECT_EQ(board_.Bulletin("A.RIP").substr(0, header.size()), Lines(lines));
}

// With no board name the frame's three lines are left out and the bulletin starts at the blank
// line below them. With no DAYSOLD= the heading has no date and is 32 characters long, so its
// indent grows to (80 - 32) / 2 = 24.
TEST_F(BulletinTest, EmptyBoardNameAndNoDaysOld) {
  MakewildSpec makewild;
  makewild.database_dir = "C:\\WILDCAT\\";
  board_.WriteMakewild(makewild);
  board_.WriteAllfiles({Zmodem()});
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  EXPECT_EQ(board_.Bulletin("NEW.TXT"),
            Lines({" ", Blanks(24) + "Listing Of Files Uploaded Since ", Blanks(24) + Rule(32), " ",
                   "ZMODEM.ZIP   Size:   184,320 | Zmodem protocol driver",
                   "Date: 12/16/26  DL's:     17 | ", " "}));
}

TEST_F(BulletinTest, NoSelectedUploadWritesTheHeadOnly) {
  // Day 46370 is the 12/16/26 of Zmodem(), so 46359 is 12/05/26, one day before the cut-off, and
  // the upload is left out.
  board_.WriteAllfiles({NewUpload("OLD.ZIP", 46359)});
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT /CLS /PAUSE", "DAYSOLD=14"});
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), Lines(std::vector<std::string>{"@CLS@"} + PlainHead() +
                                              std::vector<std::string>{"@PAUSE@"}));
}

TEST_F(BulletinTest, ManyEntriesAcrossFlushesInNameOrder) {
  std::vector<FileRecordSpec> records;
  // Records go in from 40 down to 1, so the ascending order expected below has to come from the
  // sort. The two-digit number makes name order the same as number order.
  for (int i = 40; i >= 1; --i) {
    char name[16];
    std::snprintf(name, sizeof(name), "F%02d.ZIP", i);
    records.push_back(
        NewUpload(name, kTestToday, std::string("Upload number ") + std::to_string(i)));
  }
  board_.WriteAllfiles(records);
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  std::vector<std::string> expected = PlainHead();
  for (int i = 1; i <= 40; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "F%02d.ZIP", i);
    std::string description = std::string("Upload number ") + std::to_string(i);
    description.resize(16, ' ');  // every description padded to the longest
    expected.push_back(std::string(name) + "      Size:     1,000 | " + description);
    expected.push_back("Date: 12/20/26  DL's:      3 | ");
    expected.push_back(" ");
  }
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), Lines(expected));
}

// Names that agree in their first 8 characters (one program in its many
// archives, an 8-character stem with and without an extension) are ordered
// by all 12 characters of the name field, blanks included.
TEST_F(BulletinTest, NamesThatShareTheirFirstEightCharactersInNameOrder) {
  const char* const uploaded[] = {"ICONEDIT.ZIP", "ICONEDIU.ZIP", "ICONEDIT.GIF", "ICONEDIT.Z",
                                  "ICONEDIT.ZOO", "ICONEDIT",     "ICONEDIT.ARJ", "ICONED.ZIP",
                                  "ICONEDIT.LZH", "ICONEDIT.EXE"};
  std::vector<FileRecordSpec> records;
  for (const char* name : uploaded) records.push_back(NewUpload(name));
  board_.WriteAllfiles(records);
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  std::vector<std::string> listed;
  const std::string bulletin = board_.Bulletin("NEW.TXT");
  // The 12 characters of the name field stand right before " Size: ", so the text from the start
  // of the line to the match is the field with its padding blanks.
  for (size_t at = bulletin.find(" Size: "); at != std::string::npos;
       at = bulletin.find(" Size: ", at + 1)) {
    // The head comes before the first entry, so there is a line end to find; without one rfind
    // would give npos and the + 2 would wrap round.
    const size_t line = bulletin.rfind("\r\n", at) + 2;
    listed.push_back(bulletin.substr(line, at - line));
  }
  // Written by hand: a blank (20h) before '.' (2Eh) before letters.
  EXPECT_EQ(listed,
            (std::vector<std::string>{
                "ICONED.ZIP  ", "ICONEDIT    ", "ICONEDIT.ARJ", "ICONEDIT.EXE", "ICONEDIT.GIF",
                "ICONEDIT.LZH", "ICONEDIT.Z  ", "ICONEDIT.ZIP", "ICONEDIT.ZOO", "ICONEDIU.ZIP"}));
}

// Uploads with the same name must stay in the order of the file. "first" ends in a blank because
// descriptions are padded to the longest.
TEST_F(BulletinTest, EqualNamesKeepFileOrder) {
  board_.WriteAllfiles(
      {NewUpload("SAME.ZIP", kTestToday, "first"), NewUpload("SAME.ZIP", kTestToday, "second")});
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  EXPECT_EQ(board_.Bulletin("NEW.TXT"),
            Lines(PlainHead("") + std::vector<std::string>{
                                      "SAME.ZIP     Size:     1,000 | first ",
                                      "Date: 12/20/26  DL's:      3 | ",
                                      " ",
                                      "SAME.ZIP     Size:     1,000 | second",
                                      "Date: 12/20/26  DL's:      3 | ",
                                      " ",
                                  }));
}

TEST_F(BulletinTest, DescriptionSplitAndCut) {
  // The descriptions test both ends of the split rule. The first has its blank at position 44, the
  // last one allowed: 43 characters, the blank dropped, then 20. The second has it at position 20,
  // the first one allowed: 19 and 40. The third has none, so it is cut after 44 characters with
  // nothing dropped, which leaves 60 - 44 = 16.
  std::string blank_at_44 = std::string(43, 'x') + std::string(" ") + std::string(20, 'y');
  std::string no_blank =
      std::string(19, 'a') + std::string(" ") + std::string(40, 'b');  // blank at 20
  std::string solid = std::string(60, 'c');
  board_.WriteAllfiles({NewUpload("A.ZIP", kTestToday, blank_at_44),
                        NewUpload("B.ZIP", kTestToday, no_blank),
                        NewUpload("C.ZIP", kTestToday, solid)});
  Run({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  std::vector<std::string> expected = PlainHead();
  auto entry = [&](const std::string& name, const std::string& p1, const std::string& p2) {
    expected.push_back(name + "        Size:     1,000 | " + p1);
    expected.push_back("Date: 12/20/26  DL's:      3 | " + p2);
    expected.push_back(" ");
  };
  // Descriptions are padded to 64 characters, the longest.
  entry("A.ZIP", std::string(43, 'x'), std::string(20, 'y'));
  entry("B.ZIP", std::string(19, 'a'), std::string(40, 'b') + Blanks(4));
  entry("C.ZIP", std::string(44, 'c'), std::string(16, 'c') + Blanks(4));
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), Lines(expected));
}

// --- The options of an OUTFILE= line: what the bulletin does with each, and
// what the warning says of the ones that are not exactly /CLS or /PAUSE.

struct OptionCase {
  const char* name;
  const char* options;  // after "OUTFILE=C:\BBS\DISP\NEW.TXT"
  const char* first;    // the bulletin's first line; nullptr: the frame's first
  const char* last;     // and its last
  const char* warning;  // after the quoted line; "" for none
};

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, TheBulletinAndTheWarningAgree) {
  const OptionCase& c = GetParam();
  TestBoard board(TestBoard::Storage::kMemory);
  board.WriteAllfiles({Zmodem()});
  const std::string line = std::string("OUTFILE=C:\\BBS\\DISP\\NEW.TXT") + c.options;
  board.WriteConfig({line, "DAYSOLD=14"});
  ASSERT_EQ(board.Run(), 0) << board.host.errors;
  const std::string bulletin = board.Bulletin("NEW.TXT");
  const std::string first = bulletin.substr(0, bulletin.find("\r\n"));
  // The last CR LF is taken off first; otherwise rfind would find that one and the last line would
  // come out empty.
  const std::string body = bulletin.substr(0, bulletin.size() - 2);
  const std::string last = body.substr(body.rfind("\r\n") + 2);
  EXPECT_EQ(first, c.first != nullptr ? c.first : PlainHead()[0]);
  EXPECT_EQ(last, c.last);
  const std::string warning = std::string(c.warning).empty()
                                  ? ""
                                  : "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG "
                                    "(/board/c/WILDCAT/FRESHET.CFG): line 1: \"" +
                                        line + "\" " + c.warning + "\n";
  EXPECT_EQ(board.host.errors, warning);
}

// /CLSX counts as /CLS and /CLS/PAUSE as both options, with a warning. /CLEAR, which holds neither
// name in full, leaves the bulletin as it is and is only warned of, while the /PAUSE beside it
// still works.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsTest,
    ::testing::Values(
        OptionCase{"None", "", nullptr, " ", ""}, OptionCase{"Clear", " /CLS", "@CLS@", " ", ""},
        OptionCase{"Pause", " /PAUSE", nullptr, "@PAUSE@", ""},
        OptionCase{"Both", " /PAUSE /CLS", "@CLS@", "@PAUSE@", ""},
        OptionCase{"ClearWithMore", " /CLSX", "@CLS@", " ",
                   "has \"/CLSX\", which is read as /CLS: the bulletin starts with @CLS@"},
        OptionCase{"PauseWithMore", " /PAUSEX", nullptr, "@PAUSE@",
                   "has \"/PAUSEX\", which is read as /PAUSE: the bulletin ends with @PAUSE@"},
        OptionCase{"BothInOneWord", " /CLS/PAUSE", "@CLS@", "@PAUSE@",
                   "has \"/CLS/PAUSE\", which is read as /CLS and /PAUSE: the bulletin starts "
                   "with @CLS@ and ends with @PAUSE@"},
        OptionCase{"NoOption", " /PAUSE /CLEAR", nullptr, "@PAUSE@",
                   "has \"/CLEAR\", which is no option: only /CLS and /PAUSE are"},
        OptionCase{"AWordWithoutASlash", " FILES.TXT /CLS", "@CLS@", " ",
                   "is cut at a blank: the bulletin is C:\\BBS\\DISP\\NEW.TXT, and \"FILES.TXT\" "
                   "is taken as an option (a DOS name holds no blank)"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(SplitPoints, Cases) {
  // At most 44 characters are part 1 whole; part2_start is then the length, 5, so part 2 begins at
  // the end and is empty.
  DescriptionSplit split = SplitPoints("short");
  EXPECT_EQ(split.part1_length, 5);
  EXPECT_EQ(split.part2_start, 5);
  std::string forty_four = std::string(30, 'a') + std::string(" ") + std::string(13, 'b');
  // The 45th character makes this text long enough to be split. Its blank lies past position 44
  // and is not considered, so the split falls at position 31: 30 characters before it, and part 2
  // from index 31, just after the blank.
  split = SplitPoints(forty_four + " ");  // 45 characters, blank at 45 and 31
  EXPECT_EQ(split.part1_length, 30);
  EXPECT_EQ(split.part2_start, 31);
}

// Case does not matter in the name: new.txt in the configuration replaces NEW.TXT rather than
// adding a second file, and the folder lists nothing else afterwards.
TEST_F(BulletinTest, ReplacedBulletinLeavesNoTemporaryFile) {
  board_.Write("c/BBS/DISP/NEW.TXT", "old");
  board_.WriteAllfiles({Zmodem()});
  Run({"OUTFILE=C:\\BBS\\DISP\\new.txt"});
  // The old bulletin's name is kept.
  EXPECT_EQ(board_.List("c/BBS/DISP"), std::vector<std::string>{"NEW.TXT"});
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), Lines(PlainHead("") + kZmodemPlain));
}

// A bulletin's folder that cannot take the new bulletin: the run ends in the
// fatal report and the old bulletin stays as it was.
TEST(BulletinFailure, FullOrUnwritableFolderKeepsTheOldBulletin) {
  TestBoard board;
  std::string disp = board.HostPath("BBS/DISP");
  bool mounted = false;
  // Root is not bound by permission bits, so taking write permission away would not stop the
  // program there. A tmpfs of 8 KiB is mounted instead, and before the old bulletins are written,
  // because a mount hides what the folder held.
  if (geteuid() == 0) {
    mounted = mount("tmpfs", disp.c_str(), "tmpfs", 0, "size=8k") == 0;
    if (!mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  // Undone however the test ends.
  struct Undo {
    std::string path;
    bool mounted;
    // undo is declared after board and therefore destroyed before it: the folder is unmounted, or
    // writable again, by the time the board's own destructor runs.
    ~Undo() {
      if (mounted) {
        umount(path.c_str());
      } else {
        chmod(path.c_str(), 0755);
      }
    }
  } undo{disp, mounted};
  board.dir.Write("c/BBS/DISP/NEW.TXT", "old bulletin");
  board.dir.Write("c/BBS/DISP/FIRST.TXT", "first");
  std::vector<FileRecordSpec> records;
  // The descriptions alone are 200 x 70 = 14,000 bytes for one bulletin, more than the 8,192 of
  // the small tmpfs.
  for (int i = 0; i < 200; ++i) {
    records.push_back(
        NewUpload(std::string("F") + std::to_string(i) + ".ZIP", kTestToday, std::string(70, 'd')));
  }
  board.WriteAllfiles(records);
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\FIRST.TXT", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  if (mounted) {
    // Fill the folder so that no complete bulletin fits.
    board.dir.Write("c/BBS/DISP/FILLER", std::string(4096, 'f'));
  } else {
    chmod(disp.c_str(), 0555);
  }
  int status = board.Run();
  std::string old = ReadFileBytes(disp + "/NEW.TXT");
  std::vector<std::string> names = ListNames(disp);
  std::string first = ReadFileBytes(disp + "/FIRST.TXT");
  EXPECT_EQ(status, 1);
  EXPECT_NE(board.Row(20).find("Error writing output file - check FRESHET.CFG"), std::string::npos);
  EXPECT_EQ(old, "old bulletin");
  EXPECT_EQ(first, "first");
  // Row 20 is the same for both kinds of failure; the row checked for the cause differs. The exact
  // list of names shows that no temporary file stays behind.
  if (mounted) {
    EXPECT_NE(board.Row(21).find("++ TRACEBACK: 61"), std::string::npos);
    EXPECT_EQ(names, (std::vector<std::string>{"FILLER", "FIRST.TXT", "NEW.TXT"}));
  } else {
    EXPECT_NE(board.Row(22).find("DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"),
              std::string::npos);
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST.TXT", "NEW.TXT"}));
  }
}

}  // namespace
}  // namespace freshet
