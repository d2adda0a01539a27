// Test support for the viewer: temporary folders, files and child processes.
#ifndef FRESHET_VIEW_VIEW_TEST_SUPPORT_H_
#define FRESHET_VIEW_VIEW_TEST_SUPPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace freshet {

// A new empty folder under $TMPDIR (or /tmp), removed with its contents at
// the end of the scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void WriteTestFile(const std::string& path, std::string_view bytes);
std::string ReadTestFile(const std::string& path);  // "" when missing
bool TestFileExists(const std::string& path);
std::vector<std::string> FolderEntries(const std::string& path);

struct ProcessResult {
  int exit_code = -1;  // -1: killed by a signal or timed out
  std::string out;
  std::string err;
};

// Changes to the environment a child gets from the test: a name with a value
// sets the variable, a name with nothing removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments,
// standard input from /dev/null, and collects both outputs. A child still
// running after timeout_seconds is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds = 60,
                         const EnvironmentChanges& environment = {});

// A run of a program on a terminal of its own: a new pseudo-terminal of 80 x
// 25 cells, the child's controlling terminal, with standard output and
// standard error on it. The terminal passes the program's bytes through as
// they are (no CR added before LF), and starts in line mode with echo on.
struct TerminalRun {
  std::vector<std::string> argv;
  EnvironmentChanges environment;
  bool keyboard = false;  // standard input on the terminal too, else /dev/null
  // Once the program has put the terminal in raw mode (a key wait), the key
  // is typed, or else the signal sent to it.
  std::string key;
  int signal = 0;
  int timeout_seconds = 60;
};

struct TerminalResult {
  int exit_code = -1;  // -1: killed by a signal or timed out
  int signal = 0;      // the signal that ended it
  std::string out;     // every byte the terminal received
  bool went_raw = false;
  // The terminal's modes after the program ended.
  bool echo = false;
  bool line_mode = false;
};

TerminalResult RunOnTerminal(const TerminalRun& run);

// The full path of program on PATH, or "" when it is not there.
std::string FindOnPath(const std::string& program);

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_TEST_SUPPORT_H_
