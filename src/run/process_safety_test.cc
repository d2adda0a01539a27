// The real binary on a hostile host: signals, a file-size limit, standard
// output that cannot be written, input without line ends, a root cron job
// with a strict umask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "platform/signal_name.h"
#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

std::vector<std::string> TemporaryFiles(const TestBoard& board) {
  std::vector<std::string> left;
  for (const std::string& name : board.List("c/BBS/DISP")) {
    if (name.find(".tmp") != std::string::npos) left.push_back(name);
  }
  return left;
}

// --- Every terminating signal takes the normal way out.

class SignalTest : public ::testing::TestWithParam<int> {};

// The run waits 15 seconds in a report on a live screen when the signal
// comes: it ends at once, with its screen as it was, says why on standard
// error and ends by the signal, as it would have without a handler.
TEST_P(SignalTest, EndsTheRunAlongItsNormalPath) {
  const int sig = GetParam();
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\WILDCAT\\ALLFILES.DAT"});
  ProcessSpec spec = board.RealProcess();
  spec.stdout_to = "terminal";
  spec.env["TERM"] = "xterm";
  spec.signal = sig;
  spec.signal_after_ms = 1000;
  spec.deadline_ms = 12000;
  ProcessOutcome run = RunProcess(spec);
  EXPECT_FALSE(run.killed_at_deadline) << "the wait was not cut short";
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.signal, sig);
  // Drawn on the terminal: the report is there, and the terminal is left in
  // its normal colours.
  const size_t wait = run.out.find("Program will terminate in 15 seconds - or strike any key");
  EXPECT_NE(wait, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("REFUSES"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\x1b[0m", wait), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("freshet: interrupted by " + SignalName(sig)), std::string::npos)
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return SignalName(info.param).substr(3);
                         });

// Signals at every moment of runs that write large bulletins: each bulletin
// is the old one or the complete new one, and no temporary file is left.
TEST(SignalWhileWriting, NeverLeavesATemporaryFileOrHalfABulletin) {
  TestBoard board;
  std::vector<FileRecordSpec> records;
  for (int i = 0; i < 5000; ++i) {
    records.push_back(NewUpload(std::string("F") + std::to_string(i) + ".ZIP", kTestToday,
                                std::string(70, static_cast<char>('a' + i % 26))));
  }
  board.WriteAllfiles(records);
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.BBS", "OUTFILE=C:\\BBS\\DISP\\B.RIP",
                     "OUTFILE=C:\\BBS\\DISP\\C.TXT"});
  const char* names[] = {"A.BBS", "B.RIP", "C.TXT"};
  ProcessSpec clean = board.RealProcess();
  ProcessOutcome first = RunProcess(clean);
  ASSERT_TRUE(first.exited && first.status == 0) << first.out << first.err;
  std::string fresh[3];
  for (int i = 0; i < 3; ++i) fresh[i] = board.Bulletin(names[i]);
  int interrupted = 0;
  for (int delay = 5; delay <= 400; delay += 15) {
    for (int i = 0; i < 3; ++i) board.Write(std::string("c/BBS/DISP/") + names[i], "old");
    ProcessSpec spec = board.RealProcess();
    spec.signal = delay % 2 == 0 ? SIGTERM : SIGALRM;
    spec.signal_after_ms = delay;
    ProcessOutcome run = RunProcess(spec);
    SCOPED_TRACE("signal after " + std::to_string(delay) + " ms");
    ASSERT_FALSE(run.killed_at_deadline);
    EXPECT_TRUE((run.exited && run.status == 0) || run.signal == spec.signal);
    if (!run.exited) ++interrupted;
    // A signal that comes before the program has started (a busy machine)
    // ends it as it ends any program: nothing is written then.
    const bool before_start = !run.exited && run.out.empty();
    if (!before_start) {
      EXPECT_EQ(CountLines(run.out), 25);
    }
    EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
    for (int i = 0; i < 3; ++i) {
      std::string now = board.Bulletin(names[i]);
      EXPECT_TRUE(now == "old" || (!before_start && now == fresh[i]))
          << names[i] << " is " << now.size() << " bytes";
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted: the board is too small to test this";
}

// A signal while the page or the feed is written: the run says the signal,
// once, and nothing of the calls that it cut short. Where in the run the
// signal lands is found by halving the delay between a signal that comes
// before the bulletin is complete and one that comes after the feed is; when
// the halving closes on no such moment (a busy machine moves the run by more
// than the stretch is long), it starts again around where it closed.
TEST(SignalWhileWritingTheWeb, IsSaidOnceAndNothingElse) {
  TestBoard board;
  std::vector<FileRecordSpec> records;
  for (int i = 0; i < 10000; ++i) {
    records.push_back(
        NewUpload("F" + std::to_string(i) + ".ZIP", kTestToday, "<&> " + std::to_string(i)));
  }
  board.WriteAllfiles(records);
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  board.host.env["FRESHET_HEAP"] = "626664";
  const std::string www = board.dir.MakeDir("www");
  const std::vector<std::string> web = {"--html",     www + "/new.html",
                                        "--atom",     www + "/new.xml",
                                        "--feed-url", "https://bbs.example.org/new.xml"};
  auto timed = [&](int signal_after_ms, ProcessOutcome* run) {
    board.Write("c/BBS/DISP/NEW.TXT", "old");
    board.dir.Write("www/new.html", "old");
    board.dir.Write("www/new.xml", "old");
    ProcessSpec spec = board.RealProcess(web);
    spec.fake_date.clear();
    spec.signal = signal_after_ms > 0 ? SIGTERM : 0;
    spec.signal_after_ms = signal_after_ms;
    const auto start = std::chrono::steady_clock::now();
    *run = RunProcess(spec);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  ProcessOutcome clean;
  const int whole = static_cast<int>(timed(0, &clean));
  ASSERT_TRUE(clean.exited && clean.status == 0) << clean.err;
  // Every upload listed (no DAYSOLD= line, and said so: whatever the
  // machine's date), none left out.
  ASSERT_EQ(CountLines(clean.err), 1) << clean.err;
  const std::string interrupted =
      clean.err +
      "freshet: interrupted by SIGTERM; every bulletin is the old one or a complete new one\n";
  constexpr int kWidening = 20;
  int lo = 1, hi = whole + kWidening, hits = 0, tries = 0;
  for (; tries < 80 && hits < 3; ++tries) {
    if (hi - lo <= 1) {
      lo = std::max(1, lo - kWidening);
      hi += kWidening;
    }
    const int delay = (lo + hi) / 2;
    ProcessOutcome run;
    timed(delay, &run);
    SCOPED_TRACE("signal after " + std::to_string(delay) + " ms");
    ASSERT_FALSE(run.killed_at_deadline);
    EXPECT_EQ(run.err.find("Interrupted system call"), std::string::npos) << run.err;
    for (const std::string& folder : {std::string("c/BBS/DISP"), std::string("www")}) {
      for (const std::string& name : board.List(folder)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << folder << "/" << name << " left";
      }
    }
    const bool bulletin_new = board.Bulletin("NEW.TXT") != "old";
    const bool web_new = board.Read("www/new.html") != "old" && board.Read("www/new.xml") != "old";
    if (!bulletin_new) {
      lo = delay;  // before the bulletin was complete
    } else if (run.exited || web_new) {
      hi = delay;  // after the feed was
    } else {
      // Between the two: while the page or the feed was made.
      ++hits;
      EXPECT_EQ(run.signal, SIGTERM);
      EXPECT_EQ(run.err, interrupted);
      // Another moment of the same stretch next.
      if (hits % 2 == 1) {
        lo = delay;
      } else {
        hi = delay;
      }
    }
  }
  RecordProperty("hits", hits);
  RecordProperty("tries", tries);
  EXPECT_GT(hits, 0) << "no signal came while the page or the feed was written in " << tries
                     << " runs (last window " << lo << " to " << hi << " ms)";
}

// A file-size limit makes the bulletin's write fail as a full disk does,
// instead of killing the process with the temporary file left behind.
TEST(FileSizeLimit, IsAWriteFailure) {
  TestBoard board;
  std::vector<FileRecordSpec> records;
  for (int i = 0; i < 200; ++i)
    records.push_back(NewUpload(std::string("F") + std::to_string(i) + ".ZIP"));
  board.WriteAllfiles(records);
  board.Write("c/BBS/DISP/NEWFILES.TXT", "old bulletin");
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"});
  ProcessSpec spec = board.RealProcess();
  spec.file_size_limit = 4096;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(DumpRow(run.out, 21).find("++ TRACEBACK: 61"), std::string::npos) << run.out;
  EXPECT_EQ(board.Bulletin("NEWFILES.TXT"), "old bulletin");
  EXPECT_EQ(TemporaryFiles(board), std::vector<std::string>{});
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
}

// --- Standard output that cannot be written.

struct OutputCase {
  const char* name;
  const char* stdout_to;
  const char* reason;
};

class ScreenOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ScreenOutputTest, IsAnErrorAndTheBulletinsAreWritten) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT", "DAYSOLD=14"});
  ProcessSpec spec = board.RealProcess();
  spec.stdout_to = GetParam().stdout_to;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("freshet: cannot write the screen to standard output: ") +
                         GetParam().reason + "\n");
  EXPECT_NE(board.Bulletin("NEWFILES.TXT").find("A.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ScreenOutputTest,
    ::testing::Values(OutputCase{"FullDevice", "/dev/full", "No space left on device"},
                      OutputCase{"ClosedPipe", "closed-pipe", "Broken pipe"}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// --- Bounded memory on any input.

// A file of `head` followed by zeros up to `size` bytes, without a line end:
// sparse, so it costs no disk.
void WriteEndlessLine(const std::string& path, const std::string& head, off_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

constexpr off_t kEndless = 256 << 20;
// Far below the line, far above what the program needs (sanitizers too).
constexpr long kMemoryBoundKb = 128 * 1024;

TEST(BoundedMemory, ConfigurationAndRipHeaderWithoutLineEnds) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  WriteEndlessLine(board.HostPath("WILDCAT/FRESHET.CFG"),
                   "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP\r\nREM ", kEndless);
  WriteEndlessLine(board.HostPath("WILDCAT/FRESHET.RIP"), "!|", kEndless);
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_LT(run.max_rss_kb, kMemoryBoundKb);
  // The header's one line, cut at 64 KiB, comes first.
  std::string bulletin = board.Bulletin("NEWFILES.RIP");
  ASSERT_GT(bulletin.size(), 65538u);
  EXPECT_EQ(bulletin.substr(0, 2), "!|");
  EXPECT_EQ(bulletin.substr(65536, 2), "\r\n");
}

// --- A replaced bulletin keeps its mode, owner and group.

TEST(BulletinPermissions, ReplacedKeepsModeOwnerAndGroupNewGetsTheUmask) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\OLD.TXT", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  const std::string old_path = board.HostPath("BBS/DISP/OLD.TXT");
  board.Write("c/BBS/DISP/OLD.TXT", "old");
  ASSERT_EQ(chmod(old_path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(old_path.c_str(), 1234, 1235), 0);
  }
  const bool acl = root && std::system("command -v setfacl >/dev/null 2>&1") == 0;
  if (acl) {
    std::string command = "setfacl -m u:4321:rw '" + old_path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  ProcessSpec spec = board.RealProcess();
  spec.umask = 077;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited && run.status == 0) << run.out << run.err;
  struct stat old_st, new_st;
  ASSERT_EQ(stat(old_path.c_str(), &old_st), 0);
  ASSERT_EQ(stat(board.HostPath("BBS/DISP/NEW.TXT").c_str(), &new_st), 0);
  EXPECT_NE(board.Bulletin("OLD.TXT"), "old");
  EXPECT_EQ(old_st.st_mode & 07777, acl ? 0660u : 0640u);  // an access list's mask shows as group
  EXPECT_EQ(new_st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(old_st.st_uid, 1234u);
    EXPECT_EQ(old_st.st_gid, 1235u);
  }
  if (acl) {
    std::string command = "getfacl -p '" + old_path + "' | grep -q '^user:4321:rw-'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the access list was not kept";
  }
  if (!root) {
    GTEST_SKIP() << "owner and group are kept only where the process may: run as root";
  } else if (!acl) {
    GTEST_SKIP() << "setfacl is not installed: the access list is not checked";
  }
}

}  // namespace
}  // namespace freshet
