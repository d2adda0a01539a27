// The real binary, run as cron would run it: standard input and output not a
// terminal, the environment of the test only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/in_order.h"
#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

TEST(EndToEnd, BulletinsAndScreenOfTheRealBinary) {
  if (!FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed: the date cannot be set";
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS /PAUSE", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP",
                     "OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "EXCLUDE=7,20-30", "DAYSOLD=14"});
  board.dir.Write("c/WILDCAT/FRESHET.RIP", "!|x\r\n\r\n");
  FileRecordSpec excluded = NewUpload("EXCL.ZIP");
  excluded.area = 25;
  board.WriteAllfiles({NewUpload("B.ZIP", 46360, "On the cut-off day"), NewUpload("OLD.ZIP", 46359),
                       excluded, NewUpload("A.ZIP", 46374, "Today")});
  ProcessResult real = board.RunReal();
  ASSERT_EQ(real.status, 0) << real.out;
  EXPECT_EQ(CountLines(real.out), 25);
  EXPECT_NE(DumpRow(real.out, 12).find("Output files are complete."), std::string::npos);
  std::string bbs = board.Bulletin("NEW.BBS");
  EXPECT_NE(bbs.find("Listing Of Files Uploaded Since 12/06/26\r\n"), std::string::npos);
  EXPECT_TRUE(InOrder(bbs, {"A.ZIP", "B.ZIP"}));
  EXPECT_EQ(bbs.find("OLD.ZIP"), std::string::npos);
  EXPECT_EQ(bbs.find("EXCL.ZIP"), std::string::npos);

  // The same bulletins as the run in this process on the same date.
  std::string bulletins[3] = {bbs, board.Bulletin("NEW.RIP"), board.Bulletin("NEW.TXT")};
  ASSERT_EQ(board.Run(), 0);
  EXPECT_EQ(board.Bulletin("NEW.BBS"), bulletins[0]);
  EXPECT_EQ(board.Bulletin("NEW.RIP"), bulletins[1]);
  EXPECT_EQ(board.Bulletin("NEW.TXT"), bulletins[2]);
  EXPECT_EQ(board.host.output, real.out);
}

// The board has no configuration file, since WriteConfig is not called.
TEST(EndToEnd, NotFoundReportAndExitStatus) {
  TestBoard board;
  ProcessResult real = board.RunReal();
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(CountLines(real.out), 25);
  EXPECT_NE(DumpRow(real.out, 20).find("FRESHET.CFG -- not found.  See documentation."),
            std::string::npos);
  EXPECT_NE(DumpRow(real.out, 23).find("Program will terminate in 5 seconds"), std::string::npos);
}

// No X.EXE exists on the board, yet the answer is about the name and not "not found": the name is
// refused before a file is looked for.
TEST(EndToEnd, RefusedNameEndsAtOnce) {
  TestBoard board;
  ProcessResult real = board.RunReal({"/CFG=X.EXE"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(DumpRow(real.out, 10), "         X.EXE - not a valid configuration file.");
}

// The small letters in the first run must still find MY.CFG. In the second, the two arguments are
// joined with one blank, so "/Q" becomes part of the file name and the file MY.CFG /Q is missing.
TEST(EndToEnd, CommandLineIsOneText) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT"}, "MY.CFG");
  EXPECT_EQ(board.RunReal({"/cfg=my.cfg"}).status, 0);
  ProcessResult two_words = board.RunReal({"/CFG=MY.CFG", "/Q"});
  EXPECT_EQ(two_words.status, 1);
  EXPECT_NE(DumpRow(two_words.out, 20).find("MY.CFG /Q -- not found."), std::string::npos);
}

TEST(EndToEnd, HelpAndVersion) {
  TestBoard board;
  ProcessResult help = board.RunReal({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("/CFG="), std::string::npos);
  EXPECT_NE(help.out.find("FRESHET_DRIVES"), std::string::npos);
  ProcessResult version = board.RunReal({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "freshet 0.51\n");
  // An option anywhere on the line: no run.
  ProcessResult late = board.RunReal({"/CFG=X.CFG", "--help"});
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(late.out, help.out);
}

// The board has no configuration either, so seeing this message and not the not-found report shows
// that the heap setting is dealt with earlier.
TEST(EndToEnd, SetmemFailure) {
  TestBoard board;
  board.host.env["FRESHET_HEAP"] = "1000";
  ProcessResult real = board.RunReal();
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(DumpRow(real.out, 22), std::string(29, ' ') + "Unable to use Setmem");
}

// freshet-make-board: its help on standard output, wrong arguments refused
// with the usage on standard error.
ProcessOutcome RunMakeBoard(const TestBoard& board, const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.binary = FRESHET_MAKE_BOARD_BINARY;
  spec.args = args;
  // The tool starts inside the board's directory, so a relative path it might write to stays
  // within the test's own files.
  spec.cwd = board.root();
  return RunProcess(spec);
}

TEST(MakeBoard, HelpOnStandardOutput) {
  TestBoard board;
  for (const char* option : {"--help", "-h"}) {
    ProcessOutcome help = RunMakeBoard(board, {option});
    ASSERT_TRUE(help.exited) << option;
    EXPECT_EQ(help.status, 0) << option;
    // rfind with position 0 matches only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(help.out.rfind("usage: freshet-make-board demo DIR", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("-h, --help"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << option;
  }
  // Help anywhere on the line: no board is written.
  ProcessOutcome late = RunMakeBoard(board, {"demo", board.root() + "/demo", "--help"});
  // The arguments before --help would make a complete demo command, so the missing directory
  // proves that help wins over the work.
  EXPECT_EQ(late.status, 0);
  EXPECT_FALSE(board.Exists("demo"));
}

TEST(MakeBoard, WrongArgumentsGiveTheUsageOnStandardError) {
  TestBoard board;
  // The three cases are no arguments at all, an unknown option alone, and an unknown option after
  // an otherwise good demo command.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--bogus"},
                                               {"demo", board.root() + "/demo", "--bogus", "1"}}) {
    ProcessOutcome wrong = RunMakeBoard(board, args);
    ASSERT_TRUE(wrong.exited);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("usage: freshet-make-board demo DIR"), std::string::npos) << wrong.err;
  }
  // Only the third case names a directory. Its absence shows that the arguments are checked before
  // anything is created.
  EXPECT_FALSE(board.Exists("demo"));
}

// A report that is only printed when the run has ended has no one to wait
// for: the real binary ends at once, well before the report's 5 or 15
// seconds, wherever its screen is printed.
TEST(EndToEnd, AReportPrintedAtTheEndEndsAtOnce) {
  struct Case {
    const char* name;
    std::string stdout_to;
    const char* term;  // nullptr: unset
  };
  const Case cases[] = {{"pipe", "", "xterm"},
                        {"terminal with TERM=dumb", "terminal", "dumb"},
                        {"terminal with TERM unset", "terminal", nullptr}};
  // The two reports differ in the waiting time they announce, so both lengths are covered.
  struct Report {
    std::vector<std::string> config;  // empty: no configuration
    const char* last_row;
  };
  // Without a configuration the run ends in the 5-second report. The second entry names as its
  // bulletin the ALLFILES.DAT in the WILDCAT directory, which leads to the 15-second one.
  const Report reports[] = {
      {{}, "Program will terminate in 5 seconds"},
      {{"OUTFILE=C:\\WILDCAT\\ALLFILES.DAT"}, "Program will terminate in 15 seconds"}};
  for (const Case& c : cases) {
    for (const Report& r : reports) {
      SCOPED_TRACE(std::string(c.name) + ": " + r.last_row);
      // Each of the six combinations gets a board of its own, so no configuration or output is
      // left over from the one before.
      TestBoard board;
      board.WriteAllfiles({NewUpload("A.ZIP")});
      if (!r.config.empty()) board.WriteConfig(r.config);
      ProcessSpec spec = board.RealProcess();
      spec.stdout_to = c.stdout_to;
      if (c.term != nullptr) {
        spec.env["TERM"] = c.term;
      } else {
        // Erasing is not the same as setting an empty text: the program must find no TERM at all,
        // whatever RealProcess put into the environment.
        spec.env.erase("TERM");
      }
      // Killed when it waits: the shortest report would take 5 seconds.
      spec.deadline_ms = 3000;
      ProcessOutcome run = RunProcess(spec);
      // The 3000 ms deadline lies below the shorter wait of 5 seconds, so a run that waits is
      // killed and shows up here, not as a slow pass.
      EXPECT_FALSE(run.killed_at_deadline) << "the run waited";
      EXPECT_TRUE(run.exited);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out.find('\a'), std::string::npos) << "a tone was sounded";
      // The announcement must still be printed although the wait itself is left out.
      EXPECT_NE(run.out.find(r.last_row), std::string::npos) << run.out;
    }
  }
}

// --- ALLFILES.DAT past 4 GiB.
//
// A DOS file position is 32 bits: a record that begins at or past 4 GiB
// cannot be read. The run lists what it could read and says how much was
// left. The files are sparse (no disk), but the first scan of one fills the
// page cache with its 4 GiB of zeros: about ten seconds a case.

struct PastReachCase {
  const char* name;
  uint16_t record_length;
  // The last record that begins below 4 GiB, and the first one past it.
  uint64_t edge_record;
  uint64_t late_record;
  // The warning for a file of late_record + 3 whole records.
  const char* warning;
};

// Worked out by hand: 4 GiB is 4,294,967,296 bytes.
const PastReachCase kPastReachCases[] = {
    // Record 26,188,824 takes the bytes 4,294,967,136 to 4,294,967,299: it
    // begins in reach and is read whole. The next one begins at
    // 4,294,967,300; the file is 4,294,967,792 bytes.
    {"StraddlingRecordIsRead", 164, 26188824, 26188825,
     "ALLFILES.DAT is 4,294,967,792 bytes, more than a DOS file position reaches (4 GiB): its "
     "last 492 bytes (3 records) were left unread, and no upload in them is listed"},
    // Record 16,777,216 begins at 4 GiB exactly, whose low 32 bits are 0:
    // the position that means "where the last read ended".
    {"RecordAtExactlyFourGibibytes", 256, 16777215, 16777216,
     "ALLFILES.DAT is 4,294,968,064 bytes, more than a DOS file position reaches (4 GiB): its "
     "last 768 bytes (3 records) were left unread, and no upload in them is listed"},
};

void PutRecordAt(const std::string& path, uint64_t number, uint16_t record_length,
                 const FileRecordSpec& record) {
  const std::string bytes = EncodeFileRecord(record, record_length);
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(number * record_length)),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
}

void PrintTo(const PastReachCase& c, std::ostream* os) {
  *os << c.name;
}

class PastFourGibibytes : public testing::TestWithParam<PastReachCase> {};

TEST_P(PastFourGibibytes, TheRunListsWhatItReadAndSaysWhatWasLeft) {
  const PastReachCase& c = GetParam();
  const uint64_t length = (c.late_record + 3) * c.record_length;
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  AllfilesSpec spec;
  spec.record_length = c.record_length;
  spec.records = {NewUpload("FIRST.ZIP")};
  board.WriteAllfiles(spec);
  const std::string allfiles = board.HostPath("WILDCAT/ALLFILES.DAT");
  PutRecordAt(allfiles, c.edge_record, c.record_length, NewUpload("EDGE.ZIP"));
  PutRecordAt(allfiles, c.late_record, c.record_length, NewUpload("LATE.ZIP"));
  PutRecordAt(allfiles, c.late_record + 2, c.record_length, NewUpload("LATER.ZIP"));
  ASSERT_EQ(truncate(allfiles.c_str(), static_cast<off_t>(length)), 0);
  const std::string warning = std::string("freshet: warning: ") + c.warning + "\n";

  ProcessOutcome run = RunProcess(board.RealProcess({"--quiet"}));
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, warning);
  std::string bulletin = board.Bulletin("NEW.TXT");
  EXPECT_NE(bulletin.find("FIRST.ZIP"), std::string::npos);
  EXPECT_NE(bulletin.find("EDGE.ZIP"), std::string::npos);
  EXPECT_EQ(bulletin.find("LATE"), std::string::npos);

  // The check says the same, and writes nothing.
  ASSERT_TRUE(board.Remove("c/BBS/DISP/NEW.TXT"));
  ProcessOutcome check = RunProcess(board.RealProcess({"--check", "--quiet"}));
  ASSERT_TRUE(check.exited);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_NE(check.out.find("\nwarning: " + std::string(c.warning) + "\n"), std::string::npos)
      << check.out;
  EXPECT_TRUE(
      check.out.ends_with("The run would succeed, with 1 warning above; nothing was "
                          "written.\n"))
      << check.out;
  EXPECT_FALSE(board.Exists("c/BBS/DISP/NEW.TXT"));

  // A store that is full at once: the new uploads are counted as far as the
  // file can be read, so their count is a least count.
  ProcessSpec small = board.RealProcess({"--quiet"});
  small.env["FRESHET_HEAP"] = "65825";
  ProcessOutcome full = RunProcess(small);
  ASSERT_TRUE(full.exited);
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(full.err,
            "freshet: warning: the bulletins list 0 uploads; at least 2 more new uploads in "
            "ALLFILES.DAT are left out, because the record store is full. A larger FRESHET_HEAP "
            "(up to 626664), a smaller DAYSOLD or more EXCLUDE= areas make room\n" +
                warning);

  // Less than a whole record past the reach is a partial last record, which
  // is no record below 4 GiB either: nothing to say.
  ASSERT_EQ(truncate(allfiles.c_str(),
                     static_cast<off_t>(c.late_record * c.record_length + c.record_length - 1)),
            0);
  ProcessOutcome partial = RunProcess(board.RealProcess({"--quiet"}));
  ASSERT_TRUE(partial.exited);
  EXPECT_EQ(partial.status, 0) << partial.err;
  EXPECT_EQ(partial.err, "");
  EXPECT_NE(board.Bulletin("NEW.TXT").find("EDGE.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, PastFourGibibytes, testing::ValuesIn(kPastReachCases),
                         [](const testing::TestParamInfo<PastReachCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace freshet
