#include "platform/folder_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"
#include "testing/test_tree.h"

namespace freshet {
namespace {

std::string Storage(bool in_memory) {
  return in_memory ? "Memory" : "Disk";
}

HostError Errno(int e) {
  return HostError::FromErrno(e);
}

std::string ReadAll(FileSystem& files, const WalkEntry& entry) {
  int fd = -1;
  HostFileInfo info;
  if (!files.OpenForReading(entry.folder.fd(), entry.name, &fd, &info).ok()) return "(unread)";
  char bytes[64] = {};
  size_t got = 0;
  HostError err = files.ReadAt(fd, 0, bytes, sizeof bytes, &got);
  EXPECT_TRUE(files.Close(fd).ok());
  return err.ok() ? std::string(bytes, got) : "(unread)";
}

// --- A path from a folder that must be stayed in: where it really ends.

enum class Outcome { kInside, kOutside };

struct BeneathCase {
  const char* label;
  std::string path;
  bool is_folder;
  Outcome outcome;
};

void PrintTo(const BeneathCase& c, std::ostream* os) {
  *os << c.label;
}

// A folder "top" with a file and a subfolder inside, a secret beside it, and
// links of every kind leading in and out.
class WalkBeneathTest : public ::testing::TestWithParam<std::tuple<bool, BeneathCase>> {
 protected:
  WalkBeneathTest() : tree_(std::get<0>(GetParam())) {}
  void SetUp() override {
    tree_.Write("top/folder/file.txt", "inside");
    tree_.Write("outside/secret.txt", "secret");
    tree_.Link("folder", "top/inlink");
    tree_.Link("../outside", "top/outlink");
    tree_.Link(tree_.Path("top/folder"), "top/abslink");
    tree_.Link("folder/../../outside", "top/deep");
    tree_.Link("../outside/secret.txt", "top/filelink");
    tree_.Link("folder/file.txt", "top/fileinlink");
    tree_.Link("..", "top/folder/up");
    tree_.Link("../top/folder", "top/roundtrip");
  }
  TestTree tree_;
};

// Whatever a path's links and dots do, the walk knows where it ends: inside
// the folder only when that folder is on its way from the root, by identity.
TEST_P(WalkBeneathTest, KnowsWhetherThePathStaysInside) {
  const BeneathCase& c = std::get<1>(GetParam());
  FileSystem& files = tree_.files();
  FolderWalk walk(files);
  WalkPlace top;
  ASSERT_TRUE(walk.FollowToFolder(&top, tree_.Path("top"), NameMatch::kExact).ok());
  const FileIdentity inside = top.info().identity;
  bool within = false;
  std::string bytes;
  if (c.is_folder) {
    WalkPlace place = top;
    HostError err = walk.FollowToFolder(&place, c.path, NameMatch::kExact);
    within = err.ok() && place.IsWithin(inside);
    if (err.ok() && !within) {
      EXPECT_EQ(place.path(), tree_.Path("outside"));
    }
  } else {
    WalkEntry end;
    HostError err = walk.FollowToEntry(top, c.path, NameMatch::kExact, true, &end);
    within = err.ok() && end.exists && end.folder.IsWithin(inside);
    if (err.ok() && end.exists) bytes = ReadAll(files, end);
    if (within) {
      EXPECT_EQ(bytes, "inside");
    }
    // Where it leads out, the walk knows the real folder it got to.
    if (err.ok() && end.exists && !within && bytes == "secret") {
      EXPECT_EQ(end.folder.path(), tree_.Path("outside"));
    }
  }
  EXPECT_EQ(within, c.outcome == Outcome::kInside);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WalkBeneathTest,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            BeneathCase{"File", "folder/file.txt", false, Outcome::kInside},
            BeneathCase{"Folder", "folder", true, Outcome::kInside},
            BeneathCase{"TheFolderItself", "", true, Outcome::kInside},
            BeneathCase{"DotsThatStayInside", "folder/../folder/file.txt", false, Outcome::kInside},
            BeneathCase{"DotsOut", "../outside/secret.txt", false, Outcome::kOutside},
            BeneathCase{"FolderLinkInside", "inlink/file.txt", false, Outcome::kInside},
            BeneathCase{"FileLinkInside", "fileinlink", false, Outcome::kInside},
            BeneathCase{"FolderLinkOut", "outlink/secret.txt", false, Outcome::kOutside},
            BeneathCase{"FolderLinkOutAsTheFolder", "outlink", true, Outcome::kOutside},
            BeneathCase{"FileLinkOut", "filelink", false, Outcome::kOutside},
            // Followed by the walk itself, an absolute link into the folder
            // ends inside it.
            BeneathCase{"AbsoluteLinkIntoTheFolder", "abslink/file.txt", false, Outcome::kInside},
            BeneathCase{"LinkOutThroughDots", "deep/secret.txt", false, Outcome::kOutside},
            BeneathCase{"LinkUpAndOut", "folder/up/../outside/secret.txt", false,
                        Outcome::kOutside},
            BeneathCase{"AbsolutePath", "/etc/passwd", false, Outcome::kOutside},
            // Out through the parent and in again: the folder it ends in is
            // the one inside, by identity.
            BeneathCase{"OutAndBackIn", "roundtrip/file.txt", false, Outcome::kInside})),
    [](const auto& info) {
      return Storage(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
    });

// --- What the walk sees and reports.

class WalkTest : public ::testing::TestWithParam<bool> {
 protected:
  WalkTest() : tree_(GetParam()) {}
  TestTree tree_;
};

INSTANTIATE_TEST_SUITE_P(Both, WalkTest, ::testing::Bool(),
                         [](const auto& info) { return Storage(info.param); });

// Every folder and link passed is reported, with where it is, its text and
// what it is; an observer that refuses one stops the walk there.
TEST_P(WalkTest, ReportsEveryFolderAndLinkItPasses) {
  tree_.Write("real/DISP/NEW.TXT", "x");
  tree_.Link("real", "alias");
  tree_.Link(tree_.Path("alias/DISP"), "abs");
  FolderWalk walk(tree_.files());
  WalkEntry end;
  ASSERT_TRUE(
      walk.FollowToEntry(WalkPlace(), tree_.Path("abs/NEW.TXT"), NameMatch::kExact, true, &end)
          .ok());
  EXPECT_TRUE(end.exists);
  EXPECT_EQ(end.folder.path(), tree_.Path("real/DISP"));
  EXPECT_EQ(end.name, "NEW.TXT");
  // From "/" down to the base, then the links and the folders they lead to.
  std::vector<std::string> seen;
  for (const WalkStep& step : walk.steps()) {
    seen.push_back((step.kind == WalkStep::Kind::kLink ? "link " : "folder ") + step.path +
                   (step.text.empty() ? "" : " -> " + step.text));
  }
  std::vector<std::string> to_base = {"folder /"};
  std::string at;
  for (std::string_view name : PathNames(tree_.base())) {
    if (name.empty()) continue;
    at += "/" + std::string(name);
    to_base.push_back("folder " + at);
  }
  std::vector<std::string> want = to_base;
  want.push_back("link " + tree_.Path("abs") + " -> " + tree_.Path("alias/DISP"));
  want.insert(want.end(), to_base.begin(), to_base.end());
  want.push_back("link " + tree_.Path("alias") + " -> real");
  want.push_back("folder " + tree_.Path("real"));
  want.push_back("folder " + tree_.Path("real/DISP"));
  EXPECT_EQ(seen, want);
  for (const WalkStep& step : walk.steps()) {
    EXPECT_EQ(step.info.is_symlink, step.kind == WalkStep::Kind::kLink) << step.path;
    EXPECT_EQ(step.info.is_directory, step.kind == WalkStep::Kind::kFolder) << step.path;
  }

  // An observer that refuses the link "alias": the walk stops with its
  // reason, having gone no further.
  class RefuseAlias : public WalkObserver {
   public:
    explicit RefuseAlias(std::string alias) : alias_(std::move(alias)) {}
    HostError Passing(const WalkStep& step, const WalkPlace&) override {
      return step.path == alias_ ? Errno(EACCES) : HostError();
    }
    std::string alias_;
  } refuse(tree_.Path("alias"));
  FolderWalk guarded(tree_.files());
  guarded.set_observer(&refuse);
  EXPECT_EQ(
      guarded.FollowToEntry(WalkPlace(), tree_.Path("abs/NEW.TXT"), NameMatch::kExact, true, &end),
      Errno(EACCES));
  EXPECT_EQ(guarded.steps().back().path, tree_.Path("alias"));
}

// Links that lead round in a circle end the walk as the host ends a lookup;
// so does a link to nothing and a file where a folder should be.
TEST_P(WalkTest, EndsWhereTheHostWould) {
  tree_.Link("b", "a");
  tree_.Link("a", "b");
  tree_.Link("nowhere", "dangling");
  tree_.Write("file", "x");
  FolderWalk walk(tree_.files());
  WalkPlace base;
  ASSERT_TRUE(walk.FollowToFolder(&base, tree_.base(), NameMatch::kExact).ok());
  WalkEntry end;
  EXPECT_EQ(walk.FollowToEntry(base, "a", NameMatch::kExact, true, &end), Errno(ELOOP));
  FolderWalk again(tree_.files());
  WalkPlace place = base;
  EXPECT_EQ(again.Enter(&place, "dangling", NameMatch::kExact), Errno(ENOENT));
  EXPECT_EQ(again.Enter(&place, "file", NameMatch::kExact), Errno(ENOTDIR));
  EXPECT_EQ(again.Enter(&place, "none", NameMatch::kExact), Errno(ENOENT));
  // A link to nothing is there, and leads to an entry that is not.
  ASSERT_TRUE(again.Look(base, "dangling", NameMatch::kExact, &end).ok());
  EXPECT_TRUE(end.exists);
  EXPECT_TRUE(end.info.is_symlink);
  WalkEntry target;
  ASSERT_TRUE(again.FollowLink(end, &target).ok());
  EXPECT_FALSE(target.exists);
  EXPECT_EQ(target.name, "nowhere");
  EXPECT_EQ(place.path(), tree_.base());
}

// A folder moved away while the walk is in it: ".." no longer leads back to
// the folder the walk came from, and the walk stops rather than go on from
// where it does not know it is.
TEST_P(WalkTest, AFolderMovedUnderTheWalkStopsIt) {
  tree_.Folder("top/inner");
  tree_.Folder("elsewhere");
  FolderWalk walk(tree_.files());
  WalkPlace place;
  ASSERT_TRUE(walk.FollowToFolder(&place, tree_.Path("top/inner"), NameMatch::kExact).ok());
  tree_.Move("top/inner", "elsewhere/inner");
  EXPECT_EQ(walk.Up(&place), HostError::Moved());
  // Not moved: ".." is the folder it came from.
  WalkPlace other;
  ASSERT_TRUE(walk.FollowToFolder(&other, tree_.Path("elsewhere/inner"), NameMatch::kExact).ok());
  ASSERT_TRUE(walk.Up(&other).ok());
  EXPECT_EQ(other.path(), tree_.Path("elsewhere"));
}

// Without regard to case, as a DOS disk: the exact spelling first, then the
// first match in byte order; a link's text is the host's and matched exactly.
TEST_P(WalkTest, FindsNamesWithoutRegardToCase) {
  tree_.Write("Bbs/Disp/newfiles.bbs", "lower");
  tree_.Write("Bbs/Disp/NEWFILES.BBS", "upper");
  tree_.Link("disp", "Bbs/link");  // no entry "disp": the link's text is exact
  FolderWalk walk(tree_.files());
  WalkPlace base;
  ASSERT_TRUE(walk.FollowToFolder(&base, tree_.base(), NameMatch::kExact).ok());
  WalkPlace place = base;
  std::string found;
  ASSERT_TRUE(walk.Enter(&place, "BBS", NameMatch::kIgnoringCase, &found).ok());
  EXPECT_EQ(found, "Bbs");
  ASSERT_TRUE(walk.Enter(&place, "DISP", NameMatch::kIgnoringCase, &found).ok());
  WalkEntry end;
  ASSERT_TRUE(walk.Look(place, "NewFiles.Bbs", NameMatch::kIgnoringCase, &end).ok());
  EXPECT_EQ(end.name, "NEWFILES.BBS");
  ASSERT_TRUE(walk.Look(place, "newfiles.bbs", NameMatch::kIgnoringCase, &end).ok());
  EXPECT_EQ(end.name, "newfiles.bbs");
  ASSERT_TRUE(walk.Look(place, "NEW.BBS", NameMatch::kIgnoringCase, &end).ok());
  EXPECT_FALSE(end.exists);
  EXPECT_EQ(end.name, "NEW.BBS");
  EXPECT_EQ(walk.Enter(&place, "bbs", NameMatch::kExact), Errno(ENOENT));
  WalkPlace through_link = base;
  EXPECT_EQ(walk.FollowToFolder(&through_link, "Bbs/link", NameMatch::kIgnoringCase),
            Errno(ENOENT));
}

TEST(MatchingName, ExactSpellingThenByteOrder) {
  const std::vector<HostDirEntry> entries = {{"x.cfg", false, false},
                                             {"X.cfg", false, false},
                                             {"X.CFG", false, false},
                                             {"CAF\xc3\x89", false, false}};
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {
      {"x.cfg", "x.cfg"},  {"X.cfg", "X.cfg"}, {"x.CFG", "X.CFG"},
      {"X.CfG", "X.CFG"},  {"x.cf", ""},       {"caf\xc3\x89", "CAF\xc3\x89"},
      {"caf\xc3\xa9", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchingName(entries, c.name), c.found) << c.name;
}

// --- What only the real host has.

// A descriptor link in /proc leads to whatever the descriptor is, even a
// file that no longer has a name: the walk follows only its text, which
// leads nowhere, so the file is never reached. Beneath a folder it leads
// out of, it is refused as any such link is.
TEST(WalkOnTheHost, ADescriptorLinkLeadsOnlyWhereItsTextDoes) {
  TempDir dir;
  const std::string secret = dir.Write("secret.txt", "secret");
  int secret_fd = open(secret.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(secret_fd, 0);
  PosixFileSystem host;
  const std::string link = "/proc/self/fd/" + std::to_string(secret_fd);
  FolderWalk walk(host);
  WalkPlace self;
  ASSERT_TRUE(walk.FollowToFolder(&self, "/proc/self", NameMatch::kExact).ok());
  WalkEntry end;
  ASSERT_TRUE(
      walk.FollowToEntry(self, "fd/" + std::to_string(secret_fd), NameMatch::kExact, true, &end)
          .ok());
  EXPECT_FALSE(end.folder.IsWithin(self.info().identity)) << end.folder.path();
  EXPECT_EQ(end.folder.path(), dir.path());

  ASSERT_EQ(unlink(secret.c_str()), 0);
  // The host itself still reaches the file through the link ...
  int through = open(link.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(through, 0);
  close(through);
  // ... the walk does not.
  FolderWalk after(host);
  HostError err = after.FollowToEntry(WalkPlace(), link, NameMatch::kExact, true, &end);
  EXPECT_TRUE(!err.ok() || !end.exists) << "reached the file behind the descriptor";
  close(secret_fd);
}

// Nothing the walk opens is opened for more than looking at: a FIFO on the
// way is never waited for, a device never opened.
TEST(WalkOnTheHost, LooksAtAFifoWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
  PosixFileSystem host;
  FolderWalk walk(host);
  WalkPlace place;
  ASSERT_TRUE(walk.FollowToFolder(&place, dir.path(), NameMatch::kExact).ok());
  EXPECT_EQ(walk.Enter(&place, "fifo", NameMatch::kExact), Errno(ENOTDIR));
  WalkEntry end;
  ASSERT_TRUE(walk.FollowToEntry(WalkPlace(), "/dev/zero", NameMatch::kExact, true, &end).ok());
  EXPECT_EQ(end.info.special, SpecialFileKind::kCharacterDevice);
}

}  // namespace
}  // namespace freshet
