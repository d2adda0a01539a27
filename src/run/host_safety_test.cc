// A hostile host: boards laid out to trick the program into destroying the
// board's own files, hanging, eating memory or writing outside its drive.
//
// Every case is a real board in a temporary folder, run in this process on
// the real file system (with the test's clock, so the reports' waits cost
// nothing), in a child process of its own so that a hang is a failed case
// rather than a test that never ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "run/run_sequence.h"
#include "testing/fault_host.h"
#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

const char kWriteNote[] = "Error writing output file - check FRESHET.CFG";
const char kRefused[] = "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
const char kBadFormat[] = "Configuration file: FRESHET.CFG bad format. See documentation.";
const char kCompletion[] = "Output files are complete.";

// Every file under the board's drive C:, by path, with its bytes.
void Snapshot(const std::string& folder, const std::string& prefix,
              std::map<std::string, std::string>* files) {
  for (const std::string& name : ListNames(folder)) {
    std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Snapshot(path, prefix + name + "/", files);
    } else if (S_ISREG(st.st_mode)) {
      (*files)[prefix + name] = ReadFileBytes(path);
    } else {
      (*files)[prefix + name] = "<not a regular file>";
    }
  }
}

std::map<std::string, std::string> BoardFiles(const TestBoard& board) {
  std::map<std::string, std::string> files;
  Snapshot(board.HostPath("WILDCAT"), "WILDCAT/", &files);
  return files;
}

void MakeFifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void MakeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path)) << "the board's folder is too deep for a socket";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0) << path;
  close(fd);
}

void Replace(const std::string& path, const std::function<void(const std::string&)>& make) {
  unlink(path.c_str());
  make(path);
}

void SymlinkTo(const std::string& target, const std::string& path) {
  unlink(path.c_str());
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// --- The table.

struct HostileCase {
  const char* name;
  std::vector<std::string> config;
  // Makes the board hostile; the board already has MAKEWILD.DAT, an
  // ALLFILES.DAT with two new uploads, FRESHET.RIP and the folder C:\BBS\DISP.
  std::function<void(TestBoard&)> setup;
  int status;
  // Rows 20 to 23 of the screen ("" for the frame's blank row); ignored for
  // a successful run, which must show the completion line.
  std::vector<std::string> rows;
  // What standard error must hold ("" for nothing in particular).
  std::string error_holds;
  // The board's own files must not change.
  bool board_unchanged = true;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::string> Refusal() {
  return {FramedRow(kWriteNote), FramedRow(""), FramedRow(kRefused),
          FramedRow("Program will terminate in 15 seconds - or strike any key")};
}

std::vector<std::string> ResultCode(int code) {
  return {FramedRow(""), FramedRow(""),
          FramedRow("ECode error: " + std::to_string(code) + ", Element: 1"), FramedRow("")};
}

std::vector<std::string> BadFormat() {
  return {FramedRow(kBadFormat), FramedRow(""),
          FramedRow(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"),
          FramedRow(" Program will terminate in 5 seconds - or strike any key ")};
}

void AlsoDriveD(TestBoard& board, const std::string& relative) {
  board.host.env["FRESHET_DRIVES"] += ";D=" + board.HostPath(relative);
}

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      // Never write a file that the run reads.
      {"BulletinIsAllfiles",
       {"OUTFILE=C:\\WILDCAT\\ALLFILES.DAT"},
       nullptr,
       1,
       Refusal(),
       "it is C:\\WILDCAT\\ALLFILES.DAT, which this run reads"},
      {"BulletinIsAllfilesInSmallLetters",
       {"OUTFILE=c:\\wildcat\\allfiles.dat /CLS"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsAllfilesThroughDotDot",
       {"OUTFILE=C:\\BBS\\..\\WILDCAT\\.\\ALLFILES.DAT"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsAllfilesOnAnotherDrive",
       {"OUTFILE=D:\\ALLFILES.DAT"},
       [](TestBoard& b) { AlsoDriveD(b, "WILDCAT"); },
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsAHardLinkToAllfiles",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) {
         ASSERT_EQ(link(b.HostPath("WILDCAT/ALLFILES.DAT").c_str(),
                        b.HostPath("BBS/DISP/NEWFILES.TXT").c_str()),
                   0);
       },
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsASymlinkToMakewild",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) {
         SymlinkTo(b.HostPath("WILDCAT/MAKEWILD.DAT"), b.HostPath("BBS/DISP/NEWFILES.TXT"));
       },
       1,
       Refusal(),
       "MAKEWILD.DAT, which this run reads"},
      {"BulletinIsMakewild",
       {"OUTFILE=C:\\WILDCAT\\MAKEWILD.DAT"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsTheConfigurationFile",
       {"OUTFILE=C:\\WILDCAT\\FRESHET.CFG"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      {"BulletinIsTheRipHeader",
       {"OUTFILE=C:\\WILDCAT\\FRESHET.RIP"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      {"RipHeaderIsReadAfterTheBulletinThatNamesIt",
       {"OUTFILE=C:\\WILDCAT\\freshet.rip", "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP"},
       nullptr,
       1,
       Refusal(),
       "which this run reads"},
      // Only regular files are read or replaced: never hang, never read for
      // ever.
      {"MakewildIsAFifo",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { Replace(b.HostPath("WILDCAT/MAKEWILD.DAT"), MakeFifo); },
       1,
       ResultCode(261),
       "cannot open MAKEWILD.DAT"},
      {"AllfilesIsAFifo",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { Replace(b.HostPath("WILDCAT/ALLFILES.DAT"), MakeFifo); },
       1,
       ResultCode(261),
       "Not a regular file"},
      {"AllfilesIsDevZero",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { SymlinkTo("/dev/zero", b.HostPath("WILDCAT/ALLFILES.DAT")); },
       1,
       ResultCode(261),
       "Not a regular file"},
      {"AllfilesIsASocket",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { Replace(b.HostPath("WILDCAT/ALLFILES.DAT"), MakeSocket); },
       1,
       ResultCode(261),
       "Not a regular file"},
      {"ConfigurationFileIsAFifo",
       {},
       [](TestBoard& b) { MakeFifo(b.HostPath("WILDCAT/FRESHET.CFG")); },
       1,
       BadFormat(),
       "Not a regular file"},
      {"ConfigurationFileIsDevZero",
       {},
       [](TestBoard& b) { SymlinkTo("/dev/zero", b.HostPath("WILDCAT/FRESHET.CFG")); },
       1,
       BadFormat(),
       "Not a regular file"},
      {"RipHeaderIsAFifo",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP"},
       [](TestBoard& b) { Replace(b.HostPath("WILDCAT/FRESHET.RIP"), MakeFifo); },
       1,
       Refusal(),
       "cannot open RIP header"},
      {"RipHeaderIsDevZero",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP"},
       [](TestBoard& b) { SymlinkTo("/dev/zero", b.HostPath("WILDCAT/FRESHET.RIP")); },
       1,
       Refusal(),
       "Not a regular file"},
      {"BulletinIsAFifo",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { MakeFifo(b.HostPath("BBS/DISP/NEWFILES.TXT")); },
       1,
       Refusal(),
       "it is not a regular file"},
      // A bulletin name that is a symlink is replaced by a file, whatever the
      // link leads to (the device is never opened).
      {"BulletinIsASymlinkToDevNull",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { SymlinkTo("/dev/null", b.HostPath("BBS/DISP/NEWFILES.TXT")); },
       0,
       {},
       ""},
      {"BulletinIsAFolderAsBefore",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { b.MakeDir("c/BBS/DISP/NEWFILES.TXT"); },
       1,
       {FramedRow(kWriteNote), FramedRow(""), FramedRow(""), FramedRow("")},
       "Is a directory"},
      // Writes stay inside their drive; reading through such links is fine.
      {"BulletinFolderIsASymlinkOutOfTheDrive",
       {"OUTFILE=C:\\BBS\\OUT\\NEWFILES.TXT"},
       [](TestBoard& b) {
         b.dir.MakeDir("outside");
         SymlinkTo(b.dir.path() + "/outside", b.HostPath("BBS/OUT"));
       },
       1,
       Refusal(),
       "lies outside drive C:'s folder"},
      {"BulletinFolderIsASymlinkInsideTheDrive",
       {"OUTFILE=C:\\BBS\\ALIAS\\NEWFILES.TXT"},
       [](TestBoard& b) { SymlinkTo(b.HostPath("BBS/DISP"), b.HostPath("BBS/ALIAS")); },
       0,
       {},
       ""},
      {"BoardFileReadThroughASymlinkOutOfTheDrive",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) {
         std::string outside =
             b.dir.Write("outside/ALLFILES.DAT", ReadFileBytes(b.HostPath("WILDCAT/ALLFILES.DAT")));
         SymlinkTo(outside, b.HostPath("WILDCAT/ALLFILES.DAT"));
       },
       0,
       {},
       ""},
      // Drive folders given through symlinks, ".", ".." and trailing slashes.
      {"DriveFolderThroughASymlink",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) {
         SymlinkTo(b.dir.path(), b.dir.path() + "/link");
         b.host.env["FRESHET_DRIVES"] = "C=" + b.dir.path() + "/link/c";
       },
       0,
       {},
       ""},
      {"DriveFolderWithDotsAndSlashes",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { b.host.env["FRESHET_DRIVES"] = "C=" + b.dir.path() + "/./c/BBS/../"; },
       0,
       {},
       ""},
      {"WorkingDirectoryThroughASymlink",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) {
         SymlinkTo(b.HostPath("WILDCAT"), b.dir.path() + "/board");
         b.host.working_directory = b.dir.path() + "/board";
       },
       0,
       {},
       ""},
      {"WorkingDirectoryUnderNoDrive",
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"},
       [](TestBoard& b) { b.host.working_directory = b.dir.MakeDir("elsewhere"); },
       1,
       {FramedRow("FRESHET.CFG -- not found.  See documentation."), FramedRow(""),
        FramedRow(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"),
        FramedRow(" Program will terminate in 5 seconds - or strike any key ")},
       "lies under no folder of FRESHET_DRIVES"},
  };
  return cases;
}

class HostileBoardTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBoardTest, NothingOfTheBoardIsLostAndTheRunEnds) {
  const HostileCase& c = GetParam();
  std::string problems = RunIsolated(
      [&c]() -> std::string {
        TestBoard board;
        board.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
        board.WriteAllfiles({NewUpload("A.ZIP"), NewUpload("B.ZIP")});
        if (!c.config.empty()) board.WriteConfig(c.config);
        if (c.setup) c.setup(board);
        if (::testing::Test::HasFatalFailure()) return "the board could not be set up";
        std::map<std::string, std::string> before = BoardFiles(board);
        int status = board.Run();
        std::string p;
        if (status != c.status) p += "status " + std::to_string(status) + "; ";
        if (c.status == 0) {
          if (board.Row(12) != FramedRow("Output file is complete.") &&
              board.Row(12) != FramedRow(kCompletion)) {
            p += "no completion line; ";
          }
        } else {
          for (size_t i = 0; i < c.rows.size(); ++i) {
            std::string row = board.Row(20 + static_cast<int>(i));
            if (row != c.rows[i]) p += "row " + std::to_string(20 + i) + " is \"" + row + "\"; ";
          }
        }
        if (board.host.errors.find(c.error_holds) == std::string::npos) {
          p += "standard error is \"" + board.host.errors + "\"; ";
        }
        if (c.board_unchanged && BoardFiles(board) != before) p += "the board's files changed; ";
        for (const std::string& name : ListNames(board.HostPath("BBS/DISP"))) {
          if (name.find(".tmp") != std::string::npos) p += "temporary file " + name + " left; ";
        }
        if (!p.empty()) p += "\nscreen:\n" + board.host.output;
        return p;
      },
      20000);
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostileBoardTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first bulletin is written, the one that would destroy ALLFILES.DAT is
// refused, the third is never reached.
TEST(HostileBoard, BulletinsBeforeTheRefusedOneAreWritten) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.Write("c/BBS/DISP/THIRD.TXT", "old third");
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\FIRST.TXT", "OUTFILE=C:\\WILDCAT\\ALLFILES.DAT",
                     "OUTFILE=C:\\BBS\\DISP\\THIRD.TXT"});
  std::string allfiles = board.Read("c/WILDCAT/ALLFILES.DAT");
  EXPECT_EQ(board.Run(), 1);
  EXPECT_NE(board.Bulletin("FIRST.TXT").find("A.ZIP"), std::string::npos);
  EXPECT_EQ(board.Bulletin("THIRD.TXT"), "old third");
  EXPECT_EQ(board.Read("c/WILDCAT/ALLFILES.DAT"), allfiles);
}

// A long bulletin name is cut at the frame on the progress screen; the
// bulletin keeps its whole name.
TEST(HostileBoard, LongBulletinNameKeepsTheFrame) {
  TestBoard board;
  const std::string folder = "A-FOLDER-WITH-A-LONG-NAME\\ANOTHER-ONE-AS-LONG";
  board.MakeDir("c/A-FOLDER-WITH-A-LONG-NAME/ANOTHER-ONE-AS-LONG");
  const std::string name = "C:\\" + folder + "\\NEWFILES.TXT";
  board.WriteConfig({"OUTFILE=" + name, "OUTFILE=C:\\BBS\\DISP\\B.TXT"});
  ASSERT_EQ(board.Run(), 0) << board.host.output;
  EXPECT_TRUE(board.Exists("c/A-FOLDER-WITH-A-LONG-NAME/ANOTHER-ONE-AS-LONG/NEWFILES.TXT"));
  // Rows 11 and 12 were written over by the closing screen; a line that ran
  // past the frame would have broken row 12's frame or gone on into row 13.
  const std::string side = "\u2551";
  for (int row = 6; row <= 24; ++row) {
    std::string text = board.Row(row);
    EXPECT_EQ(text.rfind(side, 0), 0u) << "row " << row << ": " << text;
    EXPECT_TRUE(text.size() > side.size() &&
                text.compare(text.size() - side.size(), side.size(), side) == 0)
        << "row " << row << ": " << text;
  }
}

// The screen while the long name is being written: cut at column 78.
TEST(HostileBoard, LongBulletinNameIsCutAtTheFrameWhileItIsWritten) {
  TestBoard board;
  board.MakeDir("c/A-FOLDER-WITH-A-LONG-NAME/ANOTHER-ONE-AS-LONG");
  const std::string name = "C:\\A-FOLDER-WITH-A-LONG-NAME\\ANOTHER-ONE-AS-LONG\\NEWFILES.TXT";
  // The second bulletin fails, so the screen keeps the first one's line.
  board.WriteConfig({"OUTFILE=" + name, "OUTFILE=C:\\WILDCAT\\ALLFILES.DAT"});
  ASSERT_EQ(board.Run(), 1);
  std::string shown = std::string(9, ' ') + name;
  std::string expected = "\u2551" + std::string(22, ' ') + shown.substr(0, 55) + "\u2551";
  EXPECT_EQ(board.Row(11), expected);
}

// Temporary files that killed runs left are removed; one that a running
// run holds locked is not, and nothing that is not of the program's exact
// form (".NAME." + 8 letters and digits + ".tmp", a regular file) is ever
// touched: a sysop's own backup stays.
TEST(HostileBoard, LeftoverTemporaryFilesNeverBlockABulletin) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS"});
  for (int i = 0; i < 100; ++i) {
    std::string random = "Left" + std::to_string(1000 + i);
    board.Write("c/BBS/DISP/.NEWFILES.BBS." + random + ".tmp", "left");
  }
  const std::vector<std::string> kept = {
      ".NEWFILES.BBS.Ab3dE9x.tmp",    // 7 characters
      ".NEWFILES.BBS.Ab3dE9xZZ.tmp",  // 9
      ".NEWFILES.BBS.Ab3d-9xZ.tmp",   // not a letter or digit
      ".NEWFILES.BBS.backup.tmp",     // a sysop's own
      ".NEWFILES.BBS.Ab3dE9xZ.tmp~",  // an editor's backup of one
      ".NEWFILES.BBS.notours",        //
      ".newfiles.bbs.Ab3dE9xZ.tmp",   // another bulletin's name
      ".OTHER.BBS.Ab3dE9xZ.tmp",      // another bulletin's
      ".NEWFILES.BBS.Locked12.tmp",   // being written
  };
  for (const std::string& name : kept) board.Write("c/BBS/DISP/" + name, "not the run's to remove");
  // Of the exact form, but no regular file.
  board.MakeDir("c/BBS/DISP/.NEWFILES.BBS.Folder12.tmp");
  MakeFifo(board.HostPath("BBS/DISP/.NEWFILES.BBS.Fifo1234.tmp"));
  SymlinkTo(board.HostPath("BBS/DISP/.NEWFILES.BBS.backup.tmp"),
            board.HostPath("BBS/DISP/.NEWFILES.BBS.Link1234.tmp"));
  const std::string locked = board.HostPath("BBS/DISP/.NEWFILES.BBS.Locked12.tmp");
  int fd = open(locked.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(board.Run(), 0) << board.host.output;
  close(fd);
  std::vector<std::string> expected = kept;
  for (const char* name : {".NEWFILES.BBS.Folder12.tmp", ".NEWFILES.BBS.Fifo1234.tmp",
                           ".NEWFILES.BBS.Link1234.tmp", "NEWFILES.BBS"}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(board.List("c/BBS/DISP"), expected);
  for (const std::string& name : kept) {
    if (name != ".NEWFILES.BBS.Locked12.tmp") {
      EXPECT_EQ(board.Read("c/BBS/DISP/" + name), "not the run's to remove") << name;
    }
  }
}

// Each bulletin is synced and renamed into place while it is still locked;
// the folder is synced after the renames.
TEST(HostileBoard, ReplacementIsDurable) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\DISP\\B.TXT"});
  FaultHost host(board.host);
  ASSERT_EQ(RunFreshet(host, ""), 0);
  std::vector<std::string> order;
  for (const HostCall& call : host.calls()) {
    if (call.path.find("/BBS/DISP") == std::string::npos) continue;
    if (call.function == "Sync" || call.function == "Rename" || call.function == "SyncFolder" ||
        (call.function == "Close" && call.path.find(".tmp") != std::string::npos)) {
      order.push_back(call.function);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Sync", "Rename", "Close", "Sync", "Rename", "Close",
                                             "SyncFolder"}));
}

}  // namespace
}  // namespace freshet
