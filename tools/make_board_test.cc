// freshet-make-board run as a developer or a script runs it, on targets that
// hold something already.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// Runs the freshet-make-board binary as a child process on temporary folders and checks its exit
// status, its output and the files it leaves. RunMakeBoard is the one way in; the tests then
// compare standard error word for word where a run must be refused, and file bytes where it must
// succeed. Status 0 stands for success, 1 for a target refused or a write that failed, and 2 for a
// command line that is wrong. Tests on planted links also hold a second folder, outside the
// target, which must come through unchanged.
const char kPrecious[] = "the sysop's own file\n";
const char kUsageStart[] = "usage: freshet-make-board demo DIR";

// The child starts in a fresh, empty folder that lives until RunProcess returns, so tests name
// their targets by full path. A file size limit is handed on as given; one test sets it to make a
// write fail.
ProcessOutcome RunMakeBoard(const std::vector<std::string>& args, long file_size_limit = 0) {
  TempDir cwd;
  ProcessSpec spec;
  spec.binary = FRESHET_MAKE_BOARD_BINARY;
  spec.args = args;
  spec.cwd = cwd.path();
  spec.file_size_limit = file_size_limit;
  return RunProcess(spec);
}

// Uses lstat, not stat, so that a symlink counts as a link and not as the file it leads to. A link
// count of 1 rules out a name still shared with a hard-linked file elsewhere. A missing path gives
// false.
bool IsOwnRegularFile(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Names looked for in c/WILDCAT under the target.
const char* const kBoardFiles[] = {"MAKEWILD.DAT", "ALLFILES.DAT", "FRESHET.CFG", "FRESHET.RIP"};

// Every file under a folder, by path, with its bytes.
void Snapshot(const std::string& folder, const std::string& prefix,
              std::map<std::string, std::string>* files) {
  for (const std::string& name : ListNames(folder)) {
    const std::string path = folder + "/" + name;
    struct stat status {};
    // ASSERT_EQ needs a void function, which is why the result goes out through a pointer. A
    // failure leaves this call only: a caller carries on with a map that is not complete.
    ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
    if (S_ISDIR(status.st_mode)) {
      // The prefix grows with each level, "c/" and then "c/WILDCAT/", so keys are relative to the
      // first folder and two boards can be compared. An empty folder leaves no entry.
      Snapshot(path, prefix + name + "/", files);
    } else {
      (*files)[prefix + name] = ReadFileBytes(path);
    }
  }
}

TEST(MakeBoardBinary, VersionLikeTheOtherPrograms) {
  TempDir dir;
  const std::string target = dir.path() + "/board";
  // In the second command line --version follows a complete demo command and must still win, which
  // is why the target may not exist afterwards.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"demo", target, "--version"}}) {
    ProcessOutcome version = RunMakeBoard(args);
    ASSERT_TRUE(version.exited);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("freshet-make-board ") + FRESHET_VERSION + "\n");
    EXPECT_EQ(version.err, "");
  }
  EXPECT_FALSE(FileExists(target));
  // Help wins.
  ProcessOutcome both = RunMakeBoard({"--version", "--help"});
  EXPECT_EQ(both.status, 0);
  // With a start of 0, rfind can match at the very beginning only, so this asks whether the output
  // starts with the usage text.
  EXPECT_EQ(both.out.rfind(kUsageStart, 0), 0u) << both.out;
}

// A folder outside the target, holding a file and an empty folder that a
// planted link leads to.
struct Outside {
  // Must stay the first member: the two below are initialised from it, in the order of
  // declaration.
  TempDir dir;
  std::string file = dir.Write("precious.txt", kPrecious);
  std::string folder = dir.MakeDir("folder");
};

// What the target holds before freshet-make-board runs.
struct HostileTarget {
  // Becomes the end of the test's name, so it must be unique and made of characters GoogleTest
  // accepts there.
  const char* name;
  // Needs a slash in it, since the part before the last one is made as a real folder.
  const char* planted;  // a path under the target
  enum { kLinkToFile, kHardLink, kLinkToMissing, kLinkToFolder } kind;
  bool force;
  int status;
  // Follows the target's path directly and runs to the end of standard error, so it starts with a
  // space or with the rest of a path.
  const char* message;  // part of standard error, for a refusal
};

// With --force, a link in a file's place gives way to a real file and the run succeeds. A link in
// a folder's place is refused even then, because files written below it would land outside.
const HostileTarget kHostileTargets[] = {
    {"LinkedAllfiles", "c/WILDCAT/ALLFILES.DAT", HostileTarget::kLinkToFile, false, 1,
     " is not empty (it holds c); nothing was written. Give an empty or new folder, or --force "
     "to write the board's files over those there\n"},
    {"LinkedAllfilesForced", "c/WILDCAT/ALLFILES.DAT", HostileTarget::kLinkToFile, true, 0, ""},
    {"HardLinkedMakewildForced", "c/WILDCAT/MAKEWILD.DAT", HostileTarget::kHardLink, true, 0, ""},
    {"DanglingLinkConfigForced", "c/WILDCAT/FRESHET.CFG", HostileTarget::kLinkToMissing, true, 0,
     ""},
    {"LinkedBoardFolderForced", "c/WILDCAT", HostileTarget::kLinkToFolder, true, 1,
     "/c/WILDCAT is a symlink; a folder of the board must be a real folder\n"},
    {"LinkedBulletinFolderForced", "c/BBS/DISP", HostileTarget::kLinkToFolder, true, 1,
     "/c/BBS/DISP is a symlink; a folder of the board must be a real folder\n"},
};

class MakeBoardHostileTarget : public testing::TestWithParam<HostileTarget> {};

TEST_P(MakeBoardHostileTarget, NothingIsWrittenThroughALink) {
  const HostileTarget& hostile = GetParam();
  // The first word is the command and the rest are its options; the target's path goes in between.
  const std::vector<std::vector<std::string>> commands = {
      {"demo"}, {"bench", "--records", "40", "--new", "4"}, {"example"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    // New for each command, so that no run sees what the one before it left.
    TempDir target;
    Outside outside;
    const std::string relative = hostile.planted;
    const std::string planted = target.path() + "/" + relative;
    // Makes the parent only and leaves the last name free for the link: "c/WILDCAT/ALLFILES.DAT"
    // makes c/WILDCAT, while "c/WILDCAT" makes just c.
    target.MakeDir(relative.substr(0, relative.rfind('/')));
    switch (hostile.kind) {
      case HostileTarget::kLinkToFile:
        ASSERT_EQ(symlink(outside.file.c_str(), planted.c_str()), 0);
        break;
      case HostileTarget::kHardLink:
        ASSERT_EQ(link(outside.file.c_str(), planted.c_str()), 0);
        break;
      case HostileTarget::kLinkToMissing:
        // Nothing exists at new.cfg. A write that followed the link would create it, and the
        // listing of the outside folder below would show it.
        ASSERT_EQ(symlink((outside.dir.path() + "/new.cfg").c_str(), planted.c_str()), 0);
        break;
      case HostileTarget::kLinkToFolder:
        ASSERT_EQ(symlink(outside.folder.c_str(), planted.c_str()), 0);
        break;
    }
    std::vector<std::string> args = {command[0], target.path()};
    args.insert(args.end(), command.begin() + 1, command.end());
    // --force may stand anywhere on the line.
    if (hostile.force) args.insert(command[0] == "bench" ? args.begin() : args.end(), "--force");

    ProcessOutcome run = RunMakeBoard(args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, hostile.status) << run.err;
    if (hostile.status == 0) {
      EXPECT_EQ(run.err, "");
      for (const char* name : kBoardFiles) {
        EXPECT_TRUE(IsOwnRegularFile(target.path() + "/c/WILDCAT/" + name)) << name;
      }
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "freshet-make-board: " + target.path() + hostile.message);
    }
    // Outside, everything is as it was.
    EXPECT_EQ(ListNames(outside.dir.path()), (std::vector<std::string>{"folder", "precious.txt"}));
    EXPECT_EQ(ReadFileBytes(outside.file), kPrecious);
    EXPECT_EQ(ListNames(outside.folder), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, MakeBoardHostileTarget, testing::ValuesIn(kHostileTargets),
                         [](const testing::TestParamInfo<HostileTarget>& info) {
                           return info.param.name;
                         });

// DIR itself a link, as a folder's owner may plant one where a script will
// write its board: here to an empty folder of root's alone (mode 0700).
TEST(MakeBoardBinary, ATargetThatIsALinkIsRefused) {
  TempDir base;
  const std::string guarded = base.MakeDir("root-only");
  ASSERT_EQ(chmod(guarded.c_str(), 0700), 0);
  const std::string link = base.path() + "/board";
  ASSERT_EQ(symlink(guarded.c_str(), link.c_str()), 0);
  // A path ending in "/" or "/." makes the system follow the link, so a plain lstat of it would
  // report a real folder. These spellings must be refused too, with the message naming the link
  // without its ending.
  const std::vector<std::vector<std::string>> commands = {
      {"demo", link},
      {"demo", link + "/", "--force"},
      {"bench", link + "/.", "--records", "40", "--new", "4"},
      {"example", link, "--force"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    ProcessOutcome run = RunMakeBoard(args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "freshet-make-board: " + link +
                           " is a symlink; a folder of the board must be a real folder\n");
    EXPECT_EQ(ListNames(guarded), std::vector<std::string>{});
  }
}

TEST(MakeBoardBinary, ATargetThatIsNotEmptyIsRefused) {
  TempDir target;
  target.Write("notes.txt", kPrecious);
  ProcessOutcome run = RunMakeBoard({"demo", target.path()});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "freshet-make-board: " + target.path() +
                         " is not empty (it holds notes.txt); nothing was written. Give an empty "
                         "or new folder, or --force to write the board's files over those there\n");
  // The listing shows that not even the folder c was made before the refusal.
  EXPECT_EQ(ListNames(target.path()), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(ReadFileBytes(target.path() + "/notes.txt"), kPrecious);
}

TEST(MakeBoardBinary, ForceWritesTheSameBoardAgainAndKeepsTheRest) {
  // An empty folder that exists is a target as good as a new one.
  TempDir target;
  // The date is fixed so that both runs can give the same bytes, whatever day the test runs.
  const std::vector<std::string> args = {"demo", target.path(), "--today", "2026-12-20"};
  ProcessOutcome first = RunMakeBoard(args);
  ASSERT_EQ(first.status, 0) << first.err;
  std::map<std::string, std::string> board;
  Snapshot(target.path(), "", &board);
  // Keeps the comparison at the end from passing on boards that hold nothing.
  ASSERT_EQ(board.size(), 4u);

  // One file of the board is damaged and one that the board does not write is added.
  target.Write("c/WILDCAT/ALLFILES.DAT", "cut short");
  target.Write("c/BBS/DISP/NEWFILES.TXT", "last night's bulletin");
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  ProcessOutcome again = RunMakeBoard(forced);
  ASSERT_EQ(again.status, 0) << again.err;
  std::map<std::string, std::string> after;
  Snapshot(target.path(), "", &after);
  // The expected result is the first board plus the bulletin. Comparing the maps checks names and
  // bytes at once: ALLFILES.DAT is whole again, the bulletin is kept and nothing else has
  // appeared.
  board["c/BBS/DISP/NEWFILES.TXT"] = "last night's bulletin";
  EXPECT_EQ(after, board);
}

TEST(MakeBoardBinary, AFailedWriteIsReportedAndTheFileCutShortRemoved) {
  TempDir target;
  ProcessOutcome run =
      RunMakeBoard({"bench", target.path(), "--records", "20000", "--new", "10"}, 1 << 20);
  // By default, going over a file size limit kills a process with SIGXFSZ. The program has to
  // outlive that to report the error and remove the file.
  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "freshet-make-board: cannot write " + target.path() +
                         "/c/WILDCAT/ALLFILES.DAT: File too large (the file was removed)\n");
  EXPECT_FALSE(FileExists(target.path() + "/c/WILDCAT/ALLFILES.DAT"));
  EXPECT_TRUE(FileExists(target.path() + "/c/WILDCAT/MAKEWILD.DAT"));
}

TEST(MakeBoardBinary, TheExampleHasItsOwnDate) {
  TempDir target;
  ProcessOutcome dated = RunMakeBoard({"example", target.path(), "--today", "2026-12-20"});
  ASSERT_TRUE(dated.exited);
  EXPECT_EQ(dated.status, 2);
  EXPECT_NE(dated.err.find("--today belongs to demo and bench"), std::string::npos) << dated.err;
  EXPECT_NE(dated.err.find(kUsageStart), std::string::npos) << dated.err;
  EXPECT_EQ(ListNames(target.path()), std::vector<std::string>{});

  // Works on the same target without --force because the refused run left it empty.
  ProcessOutcome example = RunMakeBoard({"example", target.path()});
  ASSERT_EQ(example.status, 0) << example.err;
  EXPECT_EQ(
      ListNames(target.path() + "/c/WILDCAT"),
      (std::vector<std::string>{"ALLFILES.DAT", "FRESHET.CFG", "FRESHET.RIP", "MAKEWILD.DAT"}));
  EXPECT_EQ(ListNames(target.path() + "/c/BBS/DISP"), std::vector<std::string>{});
}

// --new-name names every new upload and changes nothing else of the board.
TEST(MakeBoardBinary, NewNameNamesEveryNewUpload) {
  TempDir dir;
  // Shared by both runs, date included, so that --new-name is the only option that differs.
  const std::vector<std::string> bench = {"--records", "300",     "--new",
                                          "40",        "--today", "2026-12-20"};
  std::vector<std::string> varied = {"bench", dir.path() + "/varied"};
  varied.insert(varied.end(), bench.begin(), bench.end());
  std::vector<std::string> same = {"bench", dir.path() + "/same", "--new-name", "SAME.ZIP"};
  same.insert(same.end(), bench.begin(), bench.end());
  ASSERT_EQ(RunMakeBoard(varied).status, 0);
  ASSERT_EQ(RunMakeBoard(same).status, 0);
  const std::string a = ReadFileBytes(dir.path() + "/varied/c/WILDCAT/ALLFILES.DAT");
  const std::string b = ReadFileBytes(dir.path() + "/same/c/WILDCAT/ALLFILES.DAT");
  // Must hold before the loop below, which uses offsets into one file to read the other.
  ASSERT_EQ(a.size(), b.size());
  auto count = [](const std::string& bytes, const std::string& what) {
    int n = 0;
    for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
  };
  // The name field: its length, then the name.
  EXPECT_EQ(count(b, "\x08SAME.ZIP"), 40);
  EXPECT_EQ(count(a, "\x08SAME.ZIP"), 0);
  // Every record is as long; a record that differs differs in its name only
  // (bytes 8 to 20 of the 256).
  size_t differing = 0;
  // Starts after the first 256 bytes, so that record / 256 in a failure counts from 1.
  for (size_t record = 256; record < a.size(); record += 256) {
    if (a.compare(record, 256, b, record, 256) == 0) continue;
    ++differing;
    // Byte 8 holds the length and bytes 9 to 20 up to 12 characters, so the rest starts at 21 and
    // is 256 - 21 = 235 bytes long.
    EXPECT_EQ(a.substr(record + 21, 235), b.substr(record + 21, 235)) << record / 256;
  }
  // Equals the --new count: the other 260 of the 300 records are the same in both files.
  EXPECT_EQ(differing, 40u);

  // No characters, 13 characters (one too many), and a length that fits but with a space inside;
  // all three get the same message.
  for (const char* refused : {"", "THIRTEEN.CHAR", "TWO WORDS"}) {
    ProcessOutcome run = RunMakeBoard(
        {"bench", dir.path() + "/refused", "--records", "10", "--new", "2", "--new-name", refused});
    EXPECT_EQ(run.status, 2) << refused;
    EXPECT_NE(run.err.find("--new-name needs a name of 1 to 12 characters"), std::string::npos)
        << run.err;
  }
  // The name itself would be accepted, so the refusal comes from the command alone.
  ProcessOutcome demo = RunMakeBoard({"demo", dir.path() + "/demo", "--new-name", "A.ZIP"});
  EXPECT_EQ(demo.status, 2);
  EXPECT_NE(demo.err.find("--new-name belongs to the bench command"), std::string::npos);
}

}  // namespace
}  // namespace freshet
