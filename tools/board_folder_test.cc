/*
 * Checks on a real file system that writing a board neither leads out of the target folder nor
 * leaves a file cut short. Many of the tests plant a link, a plain file or a folder where the
 * board needs a name, run the write, and then compare the exact error text and what is left inside
 * and outside the target. Where the answer must not depend on how existing files are treated, the
 * rows of a table are run in both modes. The failing write runs in a child process, since the size
 * limit it sets holds for the whole process.
 */
#include "tools/board_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

using Existing = BoardFolder::Existing;

// Stands in the files that must survive a test. Reading it back unchanged afterwards shows that no
// write reached them, as the tests write other bytes.
const char kPrecious[] = "the sysop's own file\n";

// lstat looks at the name itself and not at what it leads to, so a link to nothing still counts as
// a symlink. A missing name gives false.
bool IsSymlink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A regular file with one name: neither a link nor a hard link's other name.
bool IsOwnRegularFile(const std::string& path) {
  struct stat status {};
  // The link count is what tells a planted hard link from a new file: to lstat both are regular
  // files, but the planted one has two names and so a count of 2.
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// A target folder with c/WILDCAT, and a folder outside it holding a file that
// a planted link leads to.
struct Target {
  // The members are initialised in the order they are declared, so both folders must stand above
  // the two paths built from them. Only the folder c/WILDCAT is made here; allfiles is just a path
  // until a case plants something there.
  TempDir dir;
  TempDir outside;
  std::string outside_file = outside.Write("precious.txt", kPrecious);
  std::string allfiles = dir.MakeDir("c/WILDCAT") + "/ALLFILES.DAT";

  // This returns a value, so it cannot use the ASSERT macros, which return nothing. A failed open
  // is recorded here, and the caller must still check for null before it uses the folder.
  std::unique_ptr<BoardFolder> Open(Existing existing) const {
    std::string error;
    std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), existing, &error);
    EXPECT_NE(folder, nullptr) << error;
    return folder;
  }
};

// What is planted where ALLFILES.DAT goes.
struct PlantedFile {
  const char* name;
  // A plain function pointer, which a lambda without captures converts to. An ASSERT that fails
  // inside it ends only the lambda, not the test that called it.
  void (*plant)(const Target& target);
  // Where a write that went through it would have landed.
  std::string (*landing)(const Target& target);
};

// In the first two cases the landing place exists and must keep its bytes; in the third it does
// not exist and must stay missing. The tests tell the two apart by looking before they write.
const PlantedFile kPlantedFiles[] = {
    {"SymlinkToAFileOutside",
     [](const Target& t) { ASSERT_EQ(symlink(t.outside_file.c_str(), t.allfiles.c_str()), 0); },
     [](const Target& t) { return t.outside_file; }},
    {"HardLinkToAFileOutside",
     [](const Target& t) { ASSERT_EQ(link(t.outside_file.c_str(), t.allfiles.c_str()), 0); },
     [](const Target& t) { return t.outside_file; }},
    {"DanglingSymlinkOutside",
     [](const Target& t) {
       // Nothing is made at this path. An open with O_CREAT that followed the link would create
       // the file here, so its absence afterwards is the evidence.
       const std::string missing = t.outside.path() + "/made-through-the-link";
       ASSERT_EQ(symlink(missing.c_str(), t.allfiles.c_str()), 0);
     },
     [](const Target& t) { return t.outside.path() + "/made-through-the-link"; }},
};

class BoardFolderPlanted : public testing::TestWithParam<PlantedFile> {};

// Replacing must drop the name and create a new file under it. For the hard link, truncating the
// existing file instead would change the outside file too, as both names share one content.
TEST_P(BoardFolderPlanted, ReplacingRemovesTheNameAndNeverWritesThroughIt) {
  Target target;
  GetParam().plant(target);
  const std::string landing = GetParam().landing(target);
  // Taken before the write, because afterwards a file made through the link could not be told from
  // one that had been there all along.
  const bool landing_existed = FileExists(landing);
  std::unique_ptr<BoardFolder> folder = target.Open(Existing::kReplace);
  ASSERT_NE(folder, nullptr);

  std::string error;
  ASSERT_TRUE(folder->WriteFile("c/WILDCAT/ALLFILES.DAT", "new bytes", &error)) << error;
  EXPECT_TRUE(IsOwnRegularFile(target.allfiles));
  EXPECT_EQ(ReadFileBytes(target.allfiles), "new bytes");
  if (landing_existed) {
    EXPECT_EQ(ReadFileBytes(landing), kPrecious);
  } else {
    EXPECT_FALSE(FileExists(landing));
  }
}

TEST_P(BoardFolderPlanted, RefusingLeavesItAndWhatItLeadsTo) {
  Target target;
  GetParam().plant(target);
  const std::string landing = GetParam().landing(target);
  const bool landing_existed = FileExists(landing);
  std::unique_ptr<BoardFolder> folder = target.Open(Existing::kRefuse);
  ASSERT_NE(folder, nullptr);

  std::string error;
  EXPECT_FALSE(folder->WriteFile("c/WILDCAT/ALLFILES.DAT", "new bytes", &error));
  // O_EXCL fails with "File exists" for a symlink as well, even one that leads to nothing, so the
  // three cases share one message.
  EXPECT_EQ(error, "cannot create " + target.dir.path() + "/c/WILDCAT/ALLFILES.DAT: File exists");
  // Still false because the planted name is untouched: it is either a symlink or a file whose link
  // count is 2.
  EXPECT_FALSE(IsOwnRegularFile(target.allfiles));
  if (landing_existed) {
    EXPECT_EQ(ReadFileBytes(landing), kPrecious);
  } else {
    EXPECT_FALSE(FileExists(landing));
  }
}

INSTANTIATE_TEST_SUITE_P(Planted, BoardFolderPlanted, testing::ValuesIn(kPlantedFiles),
                         [](const testing::TestParamInfo<PlantedFile>& info) {
                           // The name becomes part of the test's name, so each row needs its own,
                           // made of letters, digits or underscores only.
                           return info.param.name;
                         });

// Something other than a real folder where a folder of the board goes: it is
// refused whether files are replaced or not, and nothing lands behind it.
struct WrongFolder {
  const char* name;
  const char* relative;  // what is planted, under the target
  bool as_link;          // a link to a folder outside, else a plain file
  // The text follows the target's path directly, hence the slash at its start. It names the
  // planted folder itself, not the deeper name that was asked for.
  const char* message;   // the end of the error
};

// The link stands at the first, second and third level below the target, so a check of the last or
// the first step alone would not pass the rows.
const WrongFolder kWrongFolders[] = {
    {"DriveFolderIsALink", "c", true,
     "/c is a symlink; a folder of the board must be a real folder"},
    {"BoardFolderIsALink", "c/WILDCAT", true,
     "/c/WILDCAT is a symlink; a folder of the board must be a real folder"},
    {"BulletinFolderIsALink", "c/BBS/DISP", true,
     "/c/BBS/DISP is a symlink; a folder of the board must be a real folder"},
    {"BoardFolderIsAFile", "c/WILDCAT", false, "/c/WILDCAT is not a folder"},
};

class BoardFolderWrongFolder : public testing::TestWithParam<std::tuple<WrongFolder, Existing>> {};

TEST_P(BoardFolderWrongFolder, IsRefusedAndNothingLandsBehindIt) {
  const auto& [wrong, existing] = GetParam();
  TempDir dir;
  TempDir outside;
  const std::string relative = wrong.relative;
  const std::string planted = dir.path() + "/" + relative;
  // Makes the folders above the planted name but not the name itself: "c/BBS/DISP" needs "c/BBS"
  // first, while "c" lies directly in the target and needs nothing.
  if (relative.find('/') != std::string::npos) dir.MakeDir(relative.substr(0, relative.rfind('/')));
  if (wrong.as_link) {
    ASSERT_EQ(symlink(outside.path().c_str(), planted.c_str()), 0);
  } else {
    dir.Write(wrong.relative, kPrecious);
  }
  std::string error;
  std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), existing, &error);
  // Opening succeeds in these cases, since the target itself is a real folder. The wrong one is
  // met only on the way down from it.
  ASSERT_NE(folder, nullptr) << error;

  // The extra "/MORE" puts the planted name in the middle of the path, so it has to be refused as
  // a step on the way and not just as the last folder.
  EXPECT_FALSE(folder->MakeFolders(std::string(wrong.relative) + "/MORE", &error));
  EXPECT_EQ(error, dir.path() + wrong.message);
  // Emptied so that the next comparison can pass only if Create sets the message itself.
  error.clear();
  EXPECT_EQ(folder->Create(std::string(wrong.relative) + "/FILE.DAT", &error), nullptr);
  EXPECT_EQ(error, dir.path() + wrong.message);
  // Neither MORE nor FILE.DAT may turn up behind the link. In the row with a plain file nothing
  // leads here, so the check on the planted file below carries that case.
  EXPECT_EQ(ListNames(outside.path()), std::vector<std::string>{});
  if (wrong.as_link) {
    EXPECT_TRUE(IsSymlink(planted));
  } else {
    EXPECT_EQ(ReadFileBytes(planted), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(WrongFolders, BoardFolderWrongFolder,
                         testing::Combine(testing::ValuesIn(kWrongFolders),
                                          testing::Values(Existing::kRefuse, Existing::kReplace)),
                         [](const testing::TestParamInfo<std::tuple<WrongFolder, Existing>>& info) {
                           // Each row runs once in each mode, so the mode has to be in the name to
                           // keep the eight names apart, as in "DriveFolderIsALinkReplacing".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Existing::kReplace ? "Replacing"
                                                                                 : "Refusing");
                         });

TEST(BoardFolder, ReplacingNeverRemovesAFolder) {
  Target target;
  // Puts a folder, with a file in it, under the very name that the board wants for a file.
  target.dir.Write("c/WILDCAT/MAKEWILD.DAT/KEEP.TXT", kPrecious);
  std::unique_ptr<BoardFolder> folder = target.Open(Existing::kReplace);
  std::string error;
  EXPECT_FALSE(folder->WriteFile("c/WILDCAT/MAKEWILD.DAT", "bytes", &error));
  // The message says "replace" and not "create": it is the removal of the old name that fails, so
  // the creation is not what gets reported.
  EXPECT_EQ(error,
            "cannot replace " + target.dir.path() + "/c/WILDCAT/MAKEWILD.DAT: Is a directory");
  EXPECT_EQ(ReadFileBytes(target.dir.path() + "/c/WILDCAT/MAKEWILD.DAT/KEEP.TXT"), kPrecious);
}

TEST(BoardFolder, OpenMakesTheTargetAndFollowsALinkAboveIt) {
  TempDir base;
  std::string error;
  // Missing, with missing parents, and a trailing slash.
  ASSERT_NE(BoardFolder::Open(base.path() + "/a/b/board/", Existing::kRefuse, &error), nullptr)
      << error;
  EXPECT_EQ(ListNames(base.path() + "/a/b/board"), std::vector<std::string>{});

  // A link among the folders above the target is the path asked for.
  const std::string real = base.MakeDir("real");
  const std::string alias = base.path() + "/alias";
  ASSERT_EQ(symlink(real.c_str(), alias.c_str()), 0);
  std::unique_ptr<BoardFolder> folder =
      BoardFolder::Open(alias + "/board", Existing::kRefuse, &error);
  ASSERT_NE(folder, nullptr) << error;
  // The path is kept as it was asked for, with the link's name in it, although the bytes below
  // turn up under the real folder.
  EXPECT_EQ(folder->path(), alias + "/board");
  ASSERT_TRUE(folder->MakeFolders("c/WILDCAT", &error)) << error;
  ASSERT_TRUE(folder->WriteFile("c/WILDCAT/X.DAT", "x", &error)) << error;
  EXPECT_EQ(ReadFileBytes(real + "/board/c/WILDCAT/X.DAT"), "x");

  // A file where the target goes.
  const std::string file = base.Write("plain", "text");
  // Even in replacing mode a plain file at the target is not removed: that mode concerns the
  // board's files, not the target folder.
  EXPECT_EQ(BoardFolder::Open(file, Existing::kReplace, &error), nullptr);
  EXPECT_EQ(error, "cannot open the folder " + file + ": Not a directory");
  EXPECT_EQ(BoardFolder::Open(file + "/below", Existing::kReplace, &error), nullptr);
  EXPECT_EQ(error, "cannot make the folder " + file + "/below: Not a directory");
}

// The target itself a link: to a folder that someone else chose (a root
// 0700 folder, say), to nothing, or to a file. Refused however the name is
// written, and nothing is made behind it.
struct LinkedTarget {
  const char* name;
  // Relative to the outside folder made by the test, so "missing" is a path there at which nothing
  // exists.
  const char* leads_to;  // under the outside folder; "" for the folder itself
  const char* suffix;    // after the link's name
};

// A slash or "/." after a link's name makes the system resolve the link, even for a call told not
// to follow one. The suffixes check that such spellings are refused like the bare name.
const LinkedTarget kLinkedTargets[] = {
    {"ToAFolder", "", ""},           {"ToAFolderWithASlash", "", "/"},
    {"ToAFolderAsItsDot", "", "/."}, {"ToAFolderAsItsDotAndSlashes", "", "/.//"},
    {"ToNothing", "missing", ""},    {"ToAFile", "precious.txt", ""},
};

class BoardFolderLinkedTarget : public testing::TestWithParam<std::tuple<LinkedTarget, Existing>> {
};

TEST_P(BoardFolderLinkedTarget, IsRefusedAndNothingLandsBehindIt) {
  const auto& [linked, existing] = GetParam();
  TempDir base;
  TempDir outside;
  outside.Write("precious.txt", kPrecious);
  const std::string target = outside.path() + (*linked.leads_to ? "/" : "") + linked.leads_to;
  const std::string link = base.path() + "/board";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string error;
  EXPECT_EQ(BoardFolder::Open(link + linked.suffix, existing, &error), nullptr);
  // The message shows the link's name without the suffix, so "board/.//" is reported as "board".
  EXPECT_EQ(error, link + " is a symlink; a folder of the board must be a real folder");
  EXPECT_EQ(ListNames(outside.path()), std::vector<std::string>{"precious.txt"});
  EXPECT_EQ(ReadFileBytes(outside.path() + "/precious.txt"), kPrecious);
  EXPECT_TRUE(IsSymlink(link));
}

INSTANTIATE_TEST_SUITE_P(
    LinkedTargets, BoardFolderLinkedTarget,
    testing::Combine(testing::ValuesIn(kLinkedTargets),
                     testing::Values(Existing::kRefuse, Existing::kReplace)),
    [](const testing::TestParamInfo<std::tuple<LinkedTarget, Existing>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Existing::kReplace ? "Replacing" : "Refusing");
    });

TEST(BoardFolder, FirstEntryInByteOrder) {
  TempDir dir;
  std::string error;
  std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), Existing::kRefuse, &error);
  ASSERT_NE(folder, nullptr) << error;
  // Starts with a wrong value, so that the comparison below fails if an empty folder leaves the
  // string as it was.
  std::string first = "stale";
  ASSERT_TRUE(folder->FirstEntry(&first, &error)) << error;
  EXPECT_EQ(first, "");

  dir.Write("b.txt", "");
  // A link to nothing is still an entry. The names sort by their bytes, '.' before 'Z' before 'b';
  // an order that ignored case would put "b.txt" before "Zlink".
  ASSERT_EQ(symlink("/nowhere", (dir.path() + "/Zlink").c_str()), 0);
  dir.Write(".hidden", "");
  ASSERT_TRUE(folder->FirstEntry(&first, &error)) << error;
  EXPECT_EQ(first, ".hidden");
  ASSERT_EQ(unlink((dir.path() + "/.hidden").c_str()), 0);
  ASSERT_TRUE(folder->FirstEntry(&first, &error)) << error;
  EXPECT_EQ(first, "Zlink");
}

TEST(BoardFolder, LargeFileIsWrittenWhole) {
  TempDir dir;
  std::string error;
  std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), Existing::kRefuse, &error);
  ASSERT_NE(folder, nullptr) << error;
  std::unique_ptr<BoardFile> file = folder->Create("BIG.DAT", &error);
  ASSERT_NE(file, nullptr) << error;
  std::string expected;
  for (int i = 0; i < 60000; ++i) {
    // The lengths run through a cycle of 97, so the pieces meet the buffer's edges at shifting
    // places, and the number in front makes a lost, repeated or swapped piece visible. Together
    // they come to 3227729 bytes, above the 2 MiB asked for below.
    const std::string piece = std::to_string(i) + std::string(i % 97, 'x') + "\n";
    expected += piece;
    ASSERT_TRUE(file->Append(piece));
  }
  ASSERT_TRUE(file->Finish(&error)) << error;
  EXPECT_GT(expected.size(), 2u << 20);
  EXPECT_EQ(ReadFileBytes(dir.path() + "/BIG.DAT"), expected);
}

TEST(BoardFolder, AFileNotFinishedIsRemoved) {
  TempDir dir;
  std::string error;
  std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), Existing::kRefuse, &error);
  ASSERT_NE(folder, nullptr) << error;
  std::unique_ptr<BoardFile> file = folder->Create("HALF.DAT", &error);
  ASSERT_NE(file, nullptr) << error;
  file->Append(std::string(3 << 20, 'h'));
  EXPECT_TRUE(FileExists(dir.path() + "/HALF.DAT"));
  // Destroys the file without Finish. The check just before showed that the name was on the disk,
  // so its absence now is due to the removal.
  file.reset();
  EXPECT_FALSE(FileExists(dir.path() + "/HALF.DAT"));
}

// A write past the file-size limit fails for real (in a child with the
// limit set), and the file cut short is removed.
TEST(BoardFolder, AFailedWriteIsReportedAndTheFileRemoved) {
  TempDir dir;
  // The child reports by a returned string, empty when all went well.
  const std::string problem = RunIsolated([&]() -> std::string {
    // Must come before the first write past the limit, whose SIGXFSZ signal would otherwise end
    // the child before it could report anything.
    FailWritesPastTheSizeLimit();
    const struct rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    std::string error;
    std::unique_ptr<BoardFolder> folder = BoardFolder::Open(dir.path(), Existing::kRefuse, &error);
    if (folder == nullptr) return error;
    std::unique_ptr<BoardFile> file = folder->Create("ALLFILES.DAT", &error);
    if (file == nullptr) return error;
    bool appended = true;
    // Four times the limit is offered in 1 MiB pieces. Because of the buffer the failure may show
    // one append later than the bytes that caused it, so the loop runs until an append says no.
    for (int i = 0; i < 4 && appended; ++i) appended = file->Append(std::string(1 << 20, 'r'));
    if (appended) return "every append succeeded past the limit";
    if (file->Finish(&error)) return "finished past the limit";
    const std::string expected =
        "cannot write " + dir.path() + "/ALLFILES.DAT: File too large (the file was removed)";
    if (error != expected) return "error: " + error;
    // The file object is still alive here, so the removal must have happened by the time Finish
    // returned and not in the destructor.
    if (FileExists(dir.path() + "/ALLFILES.DAT")) return "the file cut short is still there";
    return "";
  });
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace freshet
