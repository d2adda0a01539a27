// A small board, and the program run on it: in this process on a test host
// (fake clock, no waits), or as the real binary.
//
// The board lives in a temporary folder on the disk, or in memory (a
// MemoryHost under the folder "/board"; such a board cannot run the real
// binary). Drive C: is <folder>/c; the board is in C:\WILDCAT, which is the
// working directory, and the bulletins go to C:\BBS\DISP. The date is 20
// December 2026, day 46374.
#ifndef FRESHET_TESTING_TEST_BOARD_H_
#define FRESHET_TESTING_TEST_BOARD_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board_writer/board_writer.h"
#include "testing/memory_host.h"
#include "testing/process.h"
#include "testing/test_host.h"

namespace freshet {

constexpr uint16_t kTestToday = 46374;

class TestBoard {
 public:
  enum class Storage { kDisk, kMemory };
  explicit TestBoard(Storage storage = Storage::kDisk);

  // The folder of a disk board (unused for a board in memory).
  TempDir dir;

  // (Declared here, before host, because they are made before it.)
 private:
  Storage storage_;
  MemoryHost memory_;
  std::unique_ptr<TestHost> host_;
  std::string root_;

 public:
  // What the program runs on: the board's files with the test's clock,
  // environment and screen.
  TestHost& host;

  // The board's folder on the host.
  const std::string& root() const { return root_; }
  // Host path of a path on drive C: ("WILDCAT/FRESHET.CFG").
  std::string HostPath(const std::string& relative) const;

  // Files under the board's folder ("c/WILDCAT/FRESHET.RIP"), parents made
  // as needed.
  void Write(const std::string& relative, const std::string& bytes);
  void MakeDir(const std::string& relative);
  // A symlink at relative whose text is target.
  void MakeSymlink(const std::string& target, const std::string& relative);
  // Gives the entry (a symlink itself) to that owner and group: in memory
  // always, on the disk when the test is root.
  void SetOwner(const std::string& relative, uint32_t owner, uint32_t group);
  // Removes a file; false when there was none to remove.
  bool Remove(const std::string& relative);
  std::string Read(const std::string& relative) const;
  std::vector<std::string> List(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

  // Lines joined with CR LF (and a last CR LF).
  void WriteConfig(const std::vector<std::string>& lines, const std::string& name = "FRESHET.CFG");
  void WriteMakewild(const MakewildSpec& spec);
  void WriteAllfiles(const AllfilesSpec& spec);
  void WriteAllfiles(const std::vector<FileRecordSpec>& records);
  std::string Bulletin(const std::string& name) const;  // from BBS/DISP

  // Runs in this process; returns the exit status. The screen dump is in
  // host.output.
  int Run(const std::string& command_line = "");
  std::string Row(int row) const { return DumpRow(host.output, row); }

  // The environment the real binary gets: the board's drive map, path and
  // heap, as far as they are set.
  std::map<std::string, std::string> ProgramEnv() const;
  // Runs the real binary with that environment (a disk board only). The
  // board is the test's own: when the test runs as root, the run is told
  // --user root (unless args name an account), as a root run on a board
  // that root alone writes must be.
  ProcessResult RunReal(const std::vector<std::string>& args = {}) const;
  // The same run, to be started with RunProcess (and made hostile first).
  ProcessSpec RealProcess(const std::vector<std::string>& args = {}) const;
  // The same with exactly these arguments: a run by root chooses its
  // account itself.
  ProcessSpec RealProcessAsGiven(const std::vector<std::string>& args = {}) const;
};

// A row of the program's framed screen as the dump shows it: the text (in
// code page 437, at most the 76 columns the screen shows) centred between
// the frame's two sides.
std::string FramedRow(const std::string& text);

// The head of a bulletin without colour codes on a test board (its board
// name is "Test Board"), for uploads since the date text (mm/dd/yy, or empty
// without a DAYSOLD= line): all that a bulletin holds when it lists no
// upload.
std::string PlainBulletinHead(const std::string& since);
// The same head line by line, without the line ends.
std::vector<std::string> PlainBulletinHeadLines(const std::string& since);

// args with "--user root" in front when the test runs as root and args
// name no account: the test's own board is root's, and a run by root on a
// board that root alone writes is told so.
std::vector<std::string> AsTheBoardsAccount(const std::vector<std::string>& args);

// A record that passes every test of the selection.
FileRecordSpec NewUpload(const std::string& name, uint16_t day = kTestToday,
                         const std::string& description = "A file");

}  // namespace freshet

#endif  // FRESHET_TESTING_TEST_BOARD_H_
