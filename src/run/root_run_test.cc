// A run by root against a board that another account owns, as a hostile
// owner would set it up: links to root's files, a folder swapped for a link
// while the runs go on. Such a run takes the board's account before it opens
// any board file, and whatever the owner does, root writes nothing outside
// the drive and copies nothing the owner could not read.
//
// These tests need root (to own a board by another account); without it
// they skip. The account is nobody.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

struct Nobody {
  uid_t uid = 0;
  gid_t gid = 0;
};

// nobody's ids, or false when the test cannot make a board of theirs.
bool FindNobody(Nobody* nobody) {
  if (geteuid() != 0) return false;
  struct passwd* entry = getpwnam("nobody");
  if (entry == nullptr) return false;
  nobody->uid = entry->pw_uid;
  nobody->gid = entry->pw_gid;
  return true;
}

#define REQUIRE_NOBODY(nobody)                                                              \
  Nobody nobody;                                                                            \
  if (!FindNobody(&nobody)) {                                                               \
    GTEST_SKIP() << "needs root and the account nobody, to own a board by another account"; \
  }

// Gives the board's drive C: to the account, and lets that account reach
// it (the test's folder is root's own, mode 0700).
void GiveBoardTo(const TestBoard& board, const Nobody& nobody) {
  ASSERT_EQ(chmod(board.root().c_str(), 0755), 0);
  namespace fs = std::filesystem;
  const std::string drive = board.HostPath("");
  ASSERT_EQ(lchown(drive.c_str(), nobody.uid, nobody.gid), 0);
  for (const auto& entry : fs::recursive_directory_iterator(drive)) {
    ASSERT_EQ(lchown(entry.path().c_str(), nobody.uid, nobody.gid), 0) << entry.path();
  }
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

class RootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.WriteConfig(
        {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "DAYSOLD=14"});
    board_.WriteAllfiles({NewUpload("A.ZIP"), NewUpload("B.ZIP")});
    board_.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
  }
  TestBoard board_;
};

TEST_F(RootRun, TakesTheAccountThatOwnsTheBoard) {
  REQUIRE_NOBODY(nobody);
  GiveBoardTo(board_, nobody);
  ProcessOutcome run = RunProcess(board_.RealProcess({"--verbose"}));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("freshet: running as nobody (user id " + std::to_string(nobody.uid) +
                              ", group id " + std::to_string(nobody.gid) +
                              "), the owner of the board's folder, drive C: " +
                              board_.HostPath("").substr(0, board_.HostPath("").size() - 1) + "\n",
                          0),
            0u)
      << run.err;
  // The bulletins are the account's, as if it had run them itself.
  for (const char* name : {"NEW.BBS", "NEW.RIP"}) {
    struct stat st = StatOf(board_.HostPath(std::string("BBS/DISP/") + name));
    EXPECT_EQ(st.st_uid, nobody.uid) << name;
    EXPECT_EQ(st.st_gid, nobody.gid) << name;
  }
  // --user names the account; root itself may be named, and then the run
  // keeps root's rights (and reads nothing through a link out of the drive).
  ProcessOutcome named = RunProcess(board_.RealProcess({"--verbose", "--user", "nobody"}));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find(", as --user names\n"), std::string::npos) << named.err;
  ProcessOutcome as_root = RunProcess(board_.RealProcess({"--user=root"}));
  EXPECT_EQ(as_root.status, 0) << as_root.err;
  EXPECT_EQ(as_root.err, "");
}

// A root run that took the board's account fails where that account may
// not write: the line says whose permission it was.
TEST_F(RootRun, AFailureSaysWhichAccountTheRunTook) {
  REQUIRE_NOBODY(nobody);
  GiveBoardTo(board_, nobody);
  const std::string folder = board_.HostPath("BBS/DISP");
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ProcessOutcome run = RunProcess(board_.RealProcess());
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "freshet: cannot create bulletin: C:\\BBS\\DISP\\NEW.BBS (" + folder +
                         "/NEW.BBS): Permission denied (running as nobody)\n");
  // Root's own run writes there, and has no account to name.
  ProcessOutcome as_root = RunProcess(board_.RealProcess({"--user", "root"}));
  EXPECT_EQ(as_root.status, 0) << as_root.err;
  EXPECT_EQ(as_root.err, "");
}

// The RIP header linked to a file only root may read, or to the process's
// own environment: no run of root's puts a byte of it into a bulletin.
TEST_F(RootRun, CopiesNothingTheOwnerCouldNotRead) {
  REQUIRE_NOBODY(nobody);
  TempDir secrets;  // root's own, mode 0700
  const std::string secret = secrets.Write("secret", "ROOT ONLY SECRET\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string header = board_.HostPath("WILDCAT/FRESHET.RIP");
  for (const std::string& target : {secret, std::string("/proc/self/environ")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--user", "root"}}) {
      SCOPED_TRACE(target + (args.empty() ? "" : " --user root"));
      unlink(header.c_str());
      ASSERT_EQ(symlink(target.c_str(), header.c_str()), 0);
      GiveBoardTo(board_, nobody);
      ProcessSpec spec = board_.RealProcess(args);
      spec.env["FRESHET_TEST_SECRET"] = "ROOT ONLY SECRET";
      ProcessOutcome run = RunProcess(spec);
      ASSERT_TRUE(run.exited);
      // The header cannot be read: the RIP bulletin is refused.
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind("freshet: cannot open RIP header: FRESHET.RIP (" + header + "): ", 0),
                0u)
          << run.err;
      for (const std::string& name : board_.List("c/BBS/DISP")) {
        EXPECT_EQ(board_.Read("c/BBS/DISP/" + name).find("ROOT ONLY SECRET"), std::string::npos)
            << name;
      }
    }
  }
}

// A swapper exchanges the bulletins' folder with a link to a folder outside
// the drive, over and over, while root runs go on: nothing ever appears
// outside, and each bulletin is the old one or a complete new one.
TEST_F(RootRun, AFolderSwappedForALinkReachesNothingOutside) {
  REQUIRE_NOBODY(nobody);
  TempDir outside;
  ASSERT_EQ(chmod(outside.path().c_str(), 0777), 0);  // anyone could write here
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  const std::string folder = board_.HostPath("BBS/DISP");
  const std::string link = board_.HostPath("BBS/LINK");
  ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
  GiveBoardTo(board_, nobody);
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps;
      }
    }
  });
  constexpr int kRuns = 200;
  int written = 0;
  for (int i = 0; i < kRuns; ++i) {
    // Half of them keep root's rights, so that only the folder's check
    // stands between the owner and root's disk.
    ProcessSpec spec = board_.RealProcess(i % 2 == 0 ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"--user", "root"});
    spec.fake_date.clear();
    ProcessOutcome run = RunProcess(spec);
    ASSERT_TRUE(run.exited) << "run " << i;
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.err;
    if (run.status == 0) ++written;
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), kRuns);
  // Runs that found the folder in its place wrote their bulletin.
  EXPECT_GT(written, 0);
  EXPECT_EQ(ListNames(outside.path()), std::vector<std::string>{});
  // Whichever name holds the real folder now, it holds no temporary file.
  struct stat st = StatOf(folder);
  const std::string real = S_ISLNK(st.st_mode) ? link : folder;
  for (const std::string& name : ListNames(real)) {
    EXPECT_EQ(name, "NEW.TXT") << "left in the bulletins' folder";
  }
  RecordProperty("runs_written", written);
}

// A bulletin name that is a link to another account's file: the link is
// replaced by a new file of the run's own, and the file it led to is not
// touched (its owner and mode are not taken either).
TEST(SymlinkedBulletin, IsReplacedAsANewFile) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  TempDir elsewhere;
  const std::string target = elsewhere.Write("private", "not the bulletin's");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  Nobody nobody;
  const bool other_owner = FindNobody(&nobody);
  if (other_owner) {
    ASSERT_EQ(chown(target.c_str(), nobody.uid, nobody.gid), 0);
  }
  const std::string bulletin = board.HostPath("BBS/DISP/NEW.TXT");
  ASSERT_EQ(symlink(target.c_str(), bulletin.c_str()), 0);
  ProcessSpec spec = board.RealProcess();
  spec.umask = 022;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat st = StatOf(bulletin);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_NE(board.Bulletin("NEW.TXT").find("A.ZIP"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(target), "not the bulletin's");
  struct stat old = StatOf(target);
  EXPECT_EQ(old.st_mode & 07777, 0600u);
  if (other_owner) {
    EXPECT_EQ(old.st_uid, nobody.uid);
  }
}

const char kNeedsUnsanitized[] =
    "needs freshet built without the sanitizers; in a sanitized build the slow tier runs this "
    "test against the Release build (scripts/test.sh --slow)";

// A 1 GB ALLFILES.DAT under a 200 MB address-space limit: the file is read
// a window at a time, never mapped whole.
TEST(AddressSpace, AGigabyteFileUnderATwoHundredMegabyteLimit) {
  const std::string freshet = UnsanitizedProgram("freshet");
  if (freshet.empty()) GTEST_SKIP() << kNeedsUnsanitized;
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("FIRST.ZIP")});
  const std::string allfiles = board.HostPath("WILDCAT/ALLFILES.DAT");
  // Sparse: the rest is records of zeros, none of them new.
  ASSERT_EQ(truncate(allfiles.c_str(), 1L << 30), 0);
  ProcessSpec spec = board.RealProcess();
  spec.binary = freshet;
  spec.address_space_limit = 200000L * 1024;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(board.Bulletin("NEW.TXT").find("FIRST.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace freshet
