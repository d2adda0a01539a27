/*
 * Exercises DosMachine on a file system kept in memory. A test fills a MemoryHost, puts a TestHost
 * over it, and sets FRESHET_DRIVES and the working directory there before it builds the machine,
 * because the constructor already works out the drive map and the current drive. Names then go
 * through Resolve, and the ResolvedName that comes back is checked directly or handed to
 * OpenResolved and ParentBeneath. The later tests share one board full of symlinks, where the path
 * a name shows and the place it really leads to differ.
 */
#include "dos/dos_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "common/failure_codes.h"
#include "platform/file_system_wrapper.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// Each row gives a map and the exact message expected, so a change of wording in the parser fails
// here. Drive letters fold to capitals before they are compared, which is why "C=/a;c=/b" maps C:
// twice. A trailing ";" is harmless, but ";;" holds no entry at all and is a problem, unlike the
// empty map.
TEST(DosMachine, DriveMapProblems) {
  struct Case {
    const char* map;
    const char* problem;  // "" when the map is understood
  } cases[] = {
      {"", ""},
      {"C=/tmp", ""},
      {"c=/tmp;D=/", ""},
      {"C=/tmp;", ""},
      {"C:/tmp", "FRESHET_DRIVES: no '=' in \"C:/tmp\""},
      {"CC=/tmp", "FRESHET_DRIVES: not a drive letter in \"CC=/tmp\""},
      {"1=/tmp", "FRESHET_DRIVES: not a drive letter in \"1=/tmp\""},
      {"C=tmp", "FRESHET_DRIVES: folder not absolute in \"C=tmp\""},
      {"C=", "FRESHET_DRIVES: folder not absolute in \"C=\""},
      {"C=/a;c=/b", "FRESHET_DRIVES: drive C: mapped twice"},
      {";;", "FRESHET_DRIVES: no drive mapped"},
  };
  // A new host and machine for each row, since the map is read while the machine is being built.
  for (const Case& c : cases) {
    MemoryHost files;
    TestHost host(&files);
    host.env["FRESHET_DRIVES"] = c.map;
    DosMachine machine(host, host);
    EXPECT_EQ(machine.drive_map_problem(), c.problem) << c.map;
  }
}

// The working directory lies under both C: (/board/c) and D: (/board/c/bbs). The longer folder
// wins, so the current drive is 4 (D:) and what remains of the path is "wildcat", reported in
// capitals.
TEST(DosMachine, CurrentDirectoryFromTheLongestMappedPrefix) {
  MemoryHost files;
  files.MakeDirectory("/board/c/bbs/wildcat");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c;D=/board/c/bbs";
  host.working_directory = "/board/c/bbs/wildcat";
  DosMachine machine(host, host);
  EXPECT_EQ(machine.current_drive(), 4);
  std::string current;
  EXPECT_EQ(machine.CurrentDirectory(0, &current), DosError::kNone);
  EXPECT_EQ(current, "WILDCAT");
  // C: is mapped too, but the working directory was given to D:, so C: stands at its root, which
  // is the empty name.
  EXPECT_EQ(machine.CurrentDirectory(3, &current), DosError::kNone);
  EXPECT_EQ(current, "");
  EXPECT_EQ(machine.CurrentDirectory(5, &current), DosError::kInvalidDrive);
}

TEST(DosMachine, ResolveIgnoresCaseAndKeepsNewNames) {
  MemoryHost files;
  files.WriteFile("/board/c/Bbs/Disp/newfiles.bbs", "x");
  // A longer name that merely begins like the wanted one; the whole name has to match.
  files.WriteFile("/board/c/Bbs/Disp/NEWFILES.BBS.old", "x");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  host.working_directory = "/board/c/Bbs";
  DosMachine machine(host, host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/newfiles.bbs");
  // No drive and no leading backslash, so the name starts at the working directory, and "/"
  // separates as "\" does. "disp" takes the disk's spelling "Disp", while NEW.BBS matches nothing
  // and stays as typed.
  ASSERT_EQ(machine.Resolve("disp/NEW.BBS", &r), DosError::kNone);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/NEW.BBS");
  // Doubled separators and "." add no level, and ".." takes back the DISP before it, so the same
  // file is reached as above.
  ASSERT_EQ(machine.Resolve("C:\\\\BBS\\.\\DISP\\..\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/newfiles.bbs");
  // Never above the drive's root.
  ASSERT_EQ(machine.Resolve("C:\\..\\..\\BBS", &r), DosError::kNone);
  EXPECT_EQ(r.host_path, "/board/c/Bbs");
  EXPECT_EQ(machine.Resolve("C:\\NONE\\X.BBS", &r), DosError::kPathNotFound);
  // A file in the middle of a name is path not found, the same as a missing folder.
  EXPECT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS\\X", &r), DosError::kPathNotFound);
  EXPECT_EQ(machine.Resolve("E:\\X", &r), DosError::kInvalidDrive);
}

// Three files whose names differ only in case. An exact match is taken first; without one the
// lowest name in byte order is, so the result does not hang on the order in which the host lists
// the folder.
TEST(DosMachine, ExactSpellingWinsThenByteOrder) {
  MemoryHost files;
  // Made (and so listed) in an order that is not the byte order of the names.
  files.WriteFile("/board/c/x.cfg", "lower");
  files.WriteFile("/board/c/X.cfg", "mixed");
  files.WriteFile("/board/c/X.CFG", "upper");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  DosMachine machine(host, host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\x.cfg", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "x.cfg");
  ASSERT_EQ(machine.Resolve("C:\\X.cfg", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "X.cfg");
  // None of the three is spelled "x.CFG". Capitals sort before small letters, so "X.CFG" is chosen
  // although "x.cfg" was made first.
  ASSERT_EQ(machine.Resolve("C:\\x.CFG", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "X.CFG");  // "X.CFG" < "X.cfg" < "x.cfg"
  EXPECT_EQ(r.host_path, "/board/c/X.CFG");
}

// --- Names through symlinks, in memory.

// A board whose folders hold links of every kind, in and out of drive C:.
class LinkedBoard {
 public:
  LinkedBoard() : host(&files) {
    files.WriteFile("/board/c/BBS/DISP/NEW.TXT", "bulletin");
    files.WriteFile("/board/outside/secret.txt", "secret");
    files.MakeDirectory("/board/c/WILDCAT");
    files.MakeSymlink("DISP", "/board/c/BBS/ALIAS");
    files.MakeSymlink("/board/c/BBS/DISP", "/board/c/BBS/ABS");
    // From /board/c/BBS the two ".." lead up to /board, outside the drive, and "c/BBS/DISP" leads
    // back in. Only where the way ends counts, so this link is still inside.
    files.MakeSymlink("../../c/BBS/DISP", "/board/c/BBS/ROUND");
    files.MakeSymlink("/board/outside", "/board/c/BBS/OUT");
    files.MakeSymlink("../../outside", "/board/c/BBS/UP");
    files.MakeSymlink("/board/outside/secret.txt", "/board/c/WILDCAT/SECRET.TXT");
    files.MakeSymlink("../BBS/DISP/NEW.TXT", "/board/c/WILDCAT/INSIDE.TXT");
    // Points at itself, so following it can never end.
    files.MakeSymlink("LOOP", "/board/c/WILDCAT/LOOP");
    host.env["FRESHET_DRIVES"] = "C=/board/c";
    host.working_directory = "/board/c/WILDCAT";
  }
  // Must stay declared before host, which is constructed with its address.
  MemoryHost files;
  TestHost host;
};

struct LinkCase {
  const char* label;
  const char* name;
  // What reading it gives, by a run with no more rights than the board's
  // owner and by one with more ("" when it is refused); whether a bulletin
  // may be written into the folder that holds the name.
  const char* read;
  const char* read_beneath;
  bool writable_folder;
};

// GoogleTest finds this by its name and signature and prints the label when a case fails, in place
// of the struct's raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.label;
}

class LinkedNames : public ::testing::TestWithParam<LinkCase> {};

// Gives the file's text, or "" when OpenResolved refuses. The board's files all hold some text
// that fits the 32 bytes, so "" cannot be confused with a successful read. The descriptor is
// closed here because the caller counts the open ones at the end.
std::string ReadResolved(DosMachine& machine, FileSystem& files, const ResolvedName& name) {
  int fd = -1;
  HostFileInfo info;
  HostError err = machine.OpenResolved(name, &fd, &info);
  if (!err.ok()) return "";
  char bytes[32];
  size_t got = 0;
  EXPECT_TRUE(files.ReadAt(fd, 0, bytes, sizeof bytes, &got).ok());
  EXPECT_TRUE(files.Close(fd).ok());
  return std::string(bytes, got);
}

TEST_P(LinkedNames, ReadsAndWritesWhereTheLinksReallyLead) {
  const LinkCase& c = GetParam();
  LinkedBoard board;
  {
    // Machine, name and folder live in an inner block, so that whatever they hold open is released
    // before the descriptors are counted below.
    DosMachine machine(board.files, board.host);
    ResolvedName name;
    ASSERT_EQ(machine.Resolve(c.name, &name), DosError::kNone);
    EXPECT_TRUE(name.exists);
    EXPECT_EQ(ReadResolved(machine, board.files, name), c.read);
    // Set after Resolve, and the same ResolvedName is used again: the limit is applied when the
    // file is opened, not when its name is looked up.
    machine.set_reads_beneath(true);
    EXPECT_EQ(ReadResolved(machine, board.files, name), c.read_beneath);
    HostFolder folder;
    // Asks about the folder that holds the entry, not about what the entry leads to. SECRET.TXT in
    // WILDCAT is a link out of the drive, yet its folder lies inside and passes.
    HostError err = machine.ParentBeneath(name, &folder);
    EXPECT_EQ(err.ok(), c.writable_folder) << err.Reason();
    if (!c.writable_folder) {
      EXPECT_EQ(err, HostError::LeavesFolder());
      EXPECT_EQ(name.folder.path(), "/board/outside") << "where it really is";
    }
  }
  // Resolving, opening and refusing must all give back the folders and files they opened.
  EXPECT_EQ(board.files.open_descriptors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LinkedNames,
    ::testing::Values(
        LinkCase{"FolderLinkInside", "C:\\BBS\\ALIAS\\NEW.TXT", "bulletin", "bulletin", true},
        LinkCase{"InAnotherSpelling", "c:\\bbs\\alias\\new.txt", "bulletin", "bulletin", true},
        LinkCase{"AbsoluteLinkInside", "C:\\BBS\\ABS\\NEW.TXT", "bulletin", "bulletin", true},
        LinkCase{"OutAndBackIn", "C:\\BBS\\ROUND\\NEW.TXT", "bulletin", "bulletin", true},
        LinkCase{"FolderLinkOut", "C:\\BBS\\OUT\\SECRET.TXT", "secret", "", false},
        LinkCase{"RelativeLinkOut", "C:\\BBS\\UP\\SECRET.TXT", "secret", "", false},
        // A bulletin of that name is the link itself, in its own folder.
        LinkCase{"FileLinkOut", "C:\\WILDCAT\\SECRET.TXT", "secret", "", true},
        LinkCase{"FileLinkInside", "INSIDE.TXT", "bulletin", "bulletin", true}),
    [](const auto& info) { return std::string(info.param.label); });

// A last name that is a link is found even when it cannot be followed: Resolve succeeds and keeps
// the reason in target_error, which OpenResolved then returns. The same link in the middle of a
// name is path not found.
TEST(DosMachineLinks, ALinkInACircleIsFoundButLeadsNowhere) {
  LinkedBoard board;
  DosMachine machine(board.files, board.host);
  ResolvedName name;
  ASSERT_EQ(machine.Resolve("LOOP", &name), DosError::kNone);
  EXPECT_TRUE(name.exists);
  EXPECT_FALSE(name.is_directory);
  EXPECT_EQ(name.target_error, HostError::FromErrno(ELOOP));
  int fd = -1;
  HostFileInfo info;
  EXPECT_EQ(machine.OpenResolved(name, &fd, &info), HostError::FromErrno(ELOOP));
  EXPECT_EQ(machine.Resolve("C:\\WILDCAT\\LOOP\\X", &name), DosError::kPathNotFound);
}

// A drive folder given through a link: the walk from the root folder
// records the way, and the drive is where the link leads.
TEST(DosMachineLinks, TheDrivesFolderIsWalkedToFromTheRoot) {
  LinkedBoard board;
  board.files.MakeSymlink("c", "/board/drive");
  // Replaces the map that LinkedBoard set, which works only because the machine is not built yet.
  board.host.env["FRESHET_DRIVES"] = "C=/board/drive";
  DosMachine machine(board.files, board.host);
  EXPECT_EQ(machine.RealDriveFolder(3), "/board/c");
  std::string current;
  EXPECT_EQ(machine.CurrentDirectory(0, &current), DosError::kNone);
  // The working directory is /board/c/WILDCAT while the map says /board/drive, so it is matched
  // against the drive's real folder.
  EXPECT_EQ(current, "WILDCAT");
  std::vector<std::string> way;
  for (const WalkStep& step : machine.DriveWay(3)) {
    way.push_back(step.path + (step.kind == WalkStep::Kind::kLink ? " -> " + step.text : ""));
  }
  EXPECT_EQ(way, (std::vector<std::string>{"/", "/board", "/board/drive -> c", "/board/c"}));
  EXPECT_TRUE(machine.DriveProblem(3).ok());
  ResolvedName name;
  ASSERT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEW.TXT", &name), DosError::kNone);
  // host_path keeps the spelling of FRESHET_DRIVES; folder.path() below has the link resolved.
  EXPECT_EQ(name.host_path, "/board/drive/BBS/DISP/NEW.TXT");
  EXPECT_EQ(name.folder.path(), "/board/c/BBS/DISP");
}

// Rules on whom to trust are an observer of the machine's walks: here, no
// link of another account than root is followed.
TEST(DosMachineLinks, AnObserverDecidesWhichLinksAreFollowed) {
  class RootsLinksOnly : public WalkObserver {
   public:
    HostError Passing(const WalkStep& step, const WalkPlace&) override {
      // Folders pass whoever owns them; only links are judged. An ok HostError lets the walk go
      // on.
      if (step.kind == WalkStep::Kind::kLink && step.info.owner != 0) {
        refused.push_back(step.path);
        return HostError::FromErrno(EACCES);
      }
      return HostError();
    }
    std::vector<std::string> refused;
  } rule;
  LinkedBoard board;
  board.files.SetOwner("/board/c/BBS/ABS", 0, 0);  // the rest are the board's, 1000
  DosMachine machine(board.files, board.host, &rule);
  ResolvedName name;
  EXPECT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEW.TXT", &name), DosError::kNone);
  EXPECT_EQ(machine.Resolve("C:\\BBS\\ABS\\NEW.TXT", &name), DosError::kNone);
  EXPECT_EQ(machine.Resolve("C:\\BBS\\ALIAS\\NEW.TXT", &name), DosError::kAccessDenied);
  EXPECT_EQ(machine.last_failure().host_error, HostError::FromErrno(EACCES));
  // Only ALIAS was refused: ABS belongs to root, and the first name passes no link.
  EXPECT_EQ(rule.refused, std::vector<std::string>{"/board/c/BBS/ALIAS"});
}

}  // namespace
}  // namespace freshet
