// A small board in a temporary folder, and the program run on it: in this
// process on a test host (fake clock, no waits), or as the real binary.
//
// Drive C: is <folder>/c; the board is in C:\WILDCAT, which is the working
// directory, and the bulletins go to C:\BBS\DISP. The date is 20 December
// 2026, day 46374.
#ifndef FRESHET_TESTING_TEST_BOARD_H_
#define FRESHET_TESTING_TEST_BOARD_H_

#include <string>
#include <vector>

#include "testing/board_writer.h"
#include "testing/test_host.h"

namespace freshet {

constexpr uint16_t kTestToday = 46374;

class TestBoard {
 public:
  TestBoard();

  TempDir dir;
  TestHost host;

  // Host path of a DOS path on drive C: ("WILDCAT/FRESHET.CFG").
  std::string HostPath(const std::string& relative) const;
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

  // Runs the real binary with the same drive map, path and heap.
  ProcessResult RunReal(const std::vector<std::string>& args = {}) const;
};

// A record that passes every test of the selection.
FileRecordSpec NewUpload(const std::string& name, uint16_t day = kTestToday,
                         const std::string& description = "A file");

}  // namespace freshet

#endif  // FRESHET_TESTING_TEST_BOARD_H_
