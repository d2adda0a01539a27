// A run by root against a board that another account owns, as a hostile
// owner would set it up: links to root's files, a folder swapped for a link
// while the runs go on, the board's folder swapped for a link to a folder of
// root's, a drive's folder of root's holding the owner's folders, the
// working directory linked into a second drive of root's. Such a run takes
// the board's account before it opens any board file, or does not start;
// whatever the owner does, root writes nothing outside the drive and copies
// nothing the owner could not read.
//
// These tests need root (to own a board by another account, and to make
// that account with useradd); without it they skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

// An account of the test's own, made with useradd (with a group of its own
// and nothing else) and removed again at the end.
class TestAccount {
 public:
  TestAccount() = default;
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;
  ~TestAccount() {
    if (!name_.empty()) Retried("userdel " + name_);
  }

  // false when the test cannot make one: not root, or no useradd.
  bool Make() {
    if (geteuid() != 0 || std::system("command -v useradd >/dev/null 2>&1") != 0) return false;
    static int made = 0;
    const std::string name = "fshrun" + std::to_string(getpid()) + "x" + std::to_string(made++);
    if (!Retried("useradd --no-create-home --user-group --shell /usr/sbin/nologin " + name)) {
      return false;
    }
    name_ = name;
    struct passwd* entry = getpwnam(name.c_str());
    if (entry == nullptr) return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
  }
  const std::string& name() const { return name_; }
  // "NAME (user id N)", as freshet names an owner.
  std::string Named() const { return name_ + " (user id " + std::to_string(uid) + ")"; }

  uid_t uid = 0;
  gid_t gid = 0;

 private:
  // The account files are locked while another test changes them: try
  // again for a while.
  static bool Retried(const std::string& command) {
    const std::string quiet = command + " >/dev/null 2>&1";
    for (int i = 0; i < 50; ++i) {
      if (std::system(quiet.c_str()) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string name_;
};

#define REQUIRE_ACCOUNT(account)                                                     \
  TestAccount account;                                                               \
  if (!account.Make()) {                                                             \
    GTEST_SKIP() << "needs root and useradd, to own a board by an account it makes"; \
  }

// Gives the entry and everything beneath it (links themselves) to the
// account.
void GiveTo(const std::string& path, const TestAccount& account) {
  namespace fs = std::filesystem;
  ASSERT_EQ(lchown(path.c_str(), account.uid, account.gid), 0) << path;
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ASSERT_EQ(lchown(entry.path().c_str(), account.uid, account.gid), 0) << entry.path();
  }
}

// Gives the board's drive C: to the account, and lets that account reach
// it (the test's folder is root's own, mode 0700).
void GiveBoardTo(const TestBoard& board, const TestAccount& account) {
  ASSERT_EQ(chmod(board.root().c_str(), 0755), 0);
  GiveTo(board.HostPath(""), account);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Every regular file beneath the folder, by path.
std::vector<std::string> FilesBeneath(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
  }
  return files;
}

// A file of root's, mode 0600, outside every board: what a hostile owner
// wants root to read or to write over.
class Canary {
 public:
  static constexpr char kText[] = "ROOT ONLY CANARY\r\n";
  Canary() {
    EXPECT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    path_ = folder_.Write("canary", kText);
    EXPECT_EQ(chmod(path_.c_str(), 0600), 0);
    before_ = StatOf(path_);
  }
  const std::string& path() const { return path_; }
  // Unchanged, not replaced, and in no file beneath folder.
  void ExpectUntouched(const std::string& folder) const {
    EXPECT_EQ(ReadFileBytes(path_), kText);
    struct stat now = StatOf(path_);
    EXPECT_EQ(now.st_ino, before_.st_ino) << "the canary was replaced";
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    EXPECT_EQ(now.st_uid, 0u);
    for (const std::string& file : FilesBeneath(folder)) {
      EXPECT_EQ(ReadFileBytes(file).find("ROOT ONLY CANARY"), std::string::npos)
          << "the canary is in " << file;
    }
  }

 private:
  TempDir folder_;
  std::string path_;
  struct stat before_ {};
};

class RootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.WriteConfig(
        {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "DAYSOLD=14"});
    board_.WriteAllfiles({NewUpload("A.ZIP"), NewUpload("B.ZIP")});
    board_.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
  }
  // The run as root's crontab line starts it: no --user.
  ProcessSpec Unnamed(const std::vector<std::string>& args = {}) const {
    return board_.RealProcessAsGiven(args);
  }
  TestBoard board_;
};

TEST_F(RootRun, TakesTheAccountThatOwnsTheBoard) {
  REQUIRE_ACCOUNT(account);
  GiveBoardTo(board_, account);
  ProcessOutcome run = RunProcess(Unnamed({"--verbose"}));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err.rfind("freshet: running as " + account.name() + " (user id " +
                        std::to_string(account.uid) + ", group id " + std::to_string(account.gid) +
                        "), the owner of the board's folder, drive C: " +
                        board_.HostPath("").substr(0, board_.HostPath("").size() - 1) + "\n",
                    0),
      0u)
      << run.err;
  // The bulletins are the account's, as if it had run them itself.
  for (const char* name : {"NEW.BBS", "NEW.RIP"}) {
    struct stat st = StatOf(board_.HostPath(std::string("BBS/DISP/") + name));
    EXPECT_EQ(st.st_uid, account.uid) << name;
    EXPECT_EQ(st.st_gid, account.gid) << name;
  }
  // --user names the account; root itself may be named, and then the run
  // keeps root's rights (and reads nothing through a link out of the drive).
  ProcessOutcome named = RunProcess(Unnamed({"--verbose", "--user", account.name()}));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find(", as --user names\n"), std::string::npos) << named.err;
  ProcessOutcome as_root = RunProcess(Unnamed({"--user=root"}));
  EXPECT_EQ(as_root.status, 0) << as_root.err;
  EXPECT_EQ(as_root.err, "");
}

// A board that root alone writes runs only when root says so: without
// --user it is refused with the way out, before anything is read.
TEST_F(RootRun, ABoardOfRootsNeedsUserRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ProcessOutcome run = RunProcess(Unnamed());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  const std::string drive = board_.HostPath("").substr(0, board_.HostPath("").size() - 1);
  EXPECT_EQ(run.err, "freshet: cannot choose the account to run as: drive C:'s folder " + drive +
                         " belongs to root; give --user NAME (--user root for a board that "
                         "root alone writes)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.BBS"));
  ProcessOutcome told = RunProcess(Unnamed({"--user", "root"}));
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_TRUE(board_.Exists("c/BBS/DISP/NEW.BBS"));
}

// A root run that took the board's account fails where that account may
// not write: the line says whose permission it was.
TEST_F(RootRun, AFailureSaysWhichAccountTheRunTook) {
  REQUIRE_ACCOUNT(account);
  GiveBoardTo(board_, account);
  const std::string folder = board_.HostPath("BBS/DISP");
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ProcessOutcome run = RunProcess(Unnamed());
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "freshet: cannot create bulletin: C:\\BBS\\DISP\\NEW.BBS (" + folder +
                         "/NEW.BBS): Permission denied (running as " + account.name() + ")\n");
  // Root's own run writes there, and has no account to name.
  ProcessOutcome as_root = RunProcess(Unnamed({"--user", "root"}));
  EXPECT_EQ(as_root.status, 0) << as_root.err;
  EXPECT_EQ(as_root.err, "");
}

// The RIP header linked to a file only root may read, or to the process's
// own environment: no run of root's puts a byte of it into a bulletin.
TEST_F(RootRun, CopiesNothingTheOwnerCouldNotRead) {
  REQUIRE_ACCOUNT(account);
  Canary canary;
  const std::string header = board_.HostPath("WILDCAT/FRESHET.RIP");
  for (const std::string& target : {canary.path(), std::string("/proc/self/environ")}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--user", "root"}}) {
      SCOPED_TRACE(target + (args.empty() ? "" : " --user root"));
      unlink(header.c_str());
      ASSERT_EQ(symlink(target.c_str(), header.c_str()), 0);
      GiveBoardTo(board_, account);
      ProcessSpec spec = Unnamed(args);
      spec.env["FRESHET_TEST_SECRET"] = "ROOT ONLY CANARY";
      ProcessOutcome run = RunProcess(spec);
      ASSERT_TRUE(run.exited);
      // The header cannot be read: the RIP bulletin is refused.
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind("freshet: cannot open RIP header: FRESHET.RIP (" + header + "): ", 0),
                0u)
          << run.err;
      canary.ExpectUntouched(board_.root());
    }
  }
}

// (a) The board's owner owns the folder above the drive's: it swaps the
// drive's folder for a link to a sticky folder of root's, where it builds
// the board, with the RIP header linked to root's canary and a bulletin
// aimed at root's own file there. Root's unchanged cron line does not start;
// the run as the owner (--user) can do nothing the owner could not.
TEST_F(RootRun, ADriveFolderSwappedForALinkToASharedFolderOfRoots) {
  REQUIRE_ACCOUNT(account);
  Canary canary;
  const std::string root = board_.root();
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  board_.WriteConfig({"OUTFILE=C:\\VICTIM.TXT", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "DAYSOLD=14"});
  board_.Remove("c/WILDCAT/FRESHET.RIP");
  board_.MakeSymlink(canary.path(), "c/WILDCAT/FRESHET.RIP");
  GiveTo(root + "/c", account);
  // root's sticky folder, as /tmp is, and root's own file in it.
  ASSERT_EQ(lchown((root + "/c").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((root + "/c").c_str(), 01777), 0);
  board_.Write("c/VICTIM.TXT", "root's own file\n");
  const std::string victim = root + "/c/VICTIM.TXT";
  // The owner's folder, where the drive's folder was, now its link.
  board_.MakeDir("srv");
  board_.MakeSymlink(root + "/c", "srv/c");
  GiveTo(root + "/srv", account);
  const std::string drive = root + "/srv/c";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--user", account.name()}}) {
    SCOPED_TRACE(args.empty() ? "root's cron line" : "--user " + account.name());
    ProcessSpec spec = Unnamed(args);
    spec.env["FRESHET_DRIVES"] = "C=" + drive;
    spec.cwd = drive + "/WILDCAT";
    ProcessOutcome run = RunProcess(spec);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1) << run.err;
    if (args.empty()) {
      EXPECT_EQ(run.err,
                "freshet: cannot choose the account to run as: the way to drive C:'s "
                "folder " +
                    drive + " is not safe: the link " + drive + " belongs to " + account.Named() +
                    " and leads on to /, which belongs to root, so " + account.Named() +
                    " could point it anywhere; give --user NAME\n");
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_NE(run.err.find("(running as " + account.name() + ")"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(victim), "root's own file\n");
    EXPECT_EQ(StatOf(victim).st_uid, 0u);
    canary.ExpectUntouched(root);
  }
}

// (b) A drive's folder of root's (a mount point, a folder root made) that
// holds the owner's folders, and the owner's link to root's canary.
TEST_F(RootRun, ARootFolderHoldingTheOwnersFolders) {
  REQUIRE_ACCOUNT(account);
  Canary canary;
  ASSERT_EQ(chmod(board_.root().c_str(), 0755), 0);
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "DAYSOLD=14"});
  board_.Remove("c/WILDCAT/FRESHET.RIP");
  board_.MakeSymlink(canary.path(), "c/WILDCAT/FRESHET.RIP");
  GiveTo(board_.HostPath("WILDCAT"), account);
  GiveTo(board_.HostPath("BBS"), account);
  const std::string header = board_.HostPath("WILDCAT/FRESHET.RIP");
  struct Try {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string drive = board_.HostPath("").substr(0, board_.HostPath("").size() - 1);
  const Try tries[] = {
      {{},
       "freshet: cannot choose the account to run as: drive C:'s folder " + drive +
           " belongs to root; give --user NAME (--user root for a board that root alone "
           "writes)\n"},
      // Root's own run follows no link of the owner's.
      {{"--user", "root"},
       "freshet: cannot open RIP header: FRESHET.RIP (" + header +
           "): A symlink on the way belongs to another account, and a run as root follows none "
           "of those\n"},
      {{"--user", account.name()},
       "freshet: cannot open RIP header: FRESHET.RIP (" + header +
           "): Permission denied (running "
           "as " +
           account.name() + ")\n"},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.args.empty() ? "root's cron line" : t.args[1]);
    ProcessOutcome run = RunProcess(Unnamed(t.args));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, t.err);
    EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.RIP"));
    canary.ExpectUntouched(board_.root());
  }
}

// (c) The working directory linked into a second drive whose folder is
// root's: the current drive is then root's, but the board is the owner's.
TEST_F(RootRun, TheWorkingDirectoryLinkedIntoADriveOfRoots) {
  REQUIRE_ACCOUNT(account);
  Canary canary;
  const std::string root = board_.root();
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "DAYSOLD=14"});
  board_.Remove("c/WILDCAT/FRESHET.RIP");
  board_.MakeSymlink(canary.path(), "c/WILDCAT/FRESHET.RIP");
  // Drive D:'s folder is root's; the board in it was made for the owner.
  board_.MakeDir("d");
  ASSERT_EQ(rename(board_.HostPath("WILDCAT").c_str(), (root + "/d/BOARD").c_str()), 0);
  board_.MakeSymlink(root + "/d/BOARD", "c/WILDCAT");
  GiveTo(root + "/c", account);
  GiveTo(root + "/d/BOARD", account);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--user", account.name()}}) {
    SCOPED_TRACE(args.empty() ? "root's cron line" : "--user " + account.name());
    ProcessSpec spec = Unnamed(args);
    spec.env["FRESHET_DRIVES"] = "C=" + root + "/c;D=" + root + "/d";
    ProcessOutcome run = RunProcess(spec);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1) << run.err;
    if (args.empty()) {
      EXPECT_EQ(run.err, "freshet: cannot choose the account to run as: drive D:'s folder " + root +
                             "/d belongs to root; give --user NAME (--user root for a "
                             "board that root alone writes)\n");
    } else {
      EXPECT_NE(run.err.find("Permission denied (running as " + account.name() + ")"),
                std::string::npos)
          << run.err;
    }
    EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.RIP"));
    canary.ExpectUntouched(root);
  }
}

// A root run started with supplementary groups (root and group 4, as a
// login shell of an administrator may have) keeps none of them: the RIP
// header that only group 4 may read is not read once the account is taken.
TEST_F(RootRun, KeepsNoneOfTheGroupsItStartedWith) {
  REQUIRE_ACCOUNT(account);
  constexpr gid_t kGroupFour = 4;
  GiveBoardTo(board_, account);
  const std::string header = board_.HostPath("WILDCAT/FRESHET.RIP");
  board_.Write("c/WILDCAT/FRESHET.RIP", "!|GROUP FOUR ONLY\r\n");
  ASSERT_EQ(chown(header.c_str(), 0, kGroupFour), 0);
  ASSERT_EQ(chmod(header.c_str(), 0640), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--user", account.name()}}) {
    SCOPED_TRACE(args.empty() ? "root's cron line" : "--user " + account.name());
    ProcessSpec spec = Unnamed(args);
    spec.groups = {0, kGroupFour};
    ProcessOutcome run = RunProcess(spec);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "freshet: cannot open RIP header: FRESHET.RIP (" + header +
                           "): Permission denied (running as " + account.name() + ")\n");
    EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.RIP"));
  }
}

// A swapper exchanges the bulletins' folder with a link to a folder outside
// the drive, over and over, while root runs go on: nothing ever appears
// outside, and each bulletin is the old one or a complete new one.
TEST_F(RootRun, AFolderSwappedForALinkReachesNothingOutside) {
  REQUIRE_ACCOUNT(account);
  TempDir outside;
  ASSERT_EQ(chmod(outside.path().c_str(), 0777), 0);  // anyone could write here
  board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
  const std::string folder = board_.HostPath("BBS/DISP");
  const std::string link = board_.HostPath("BBS/LINK");
  ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
  GiveBoardTo(board_, account);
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
    ProcessSpec spec = Unnamed(i % 2 == 0 ? std::vector<std::string>{}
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
  TestAccount other;
  const bool other_owner = other.Make();
  if (other_owner) {
    ASSERT_EQ(chown(target.c_str(), other.uid, other.gid), 0);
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
    EXPECT_EQ(old.st_uid, other.uid);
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
