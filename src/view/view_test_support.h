// Test support for the viewer: temporary folders, files and child processes.
#ifndef FRESHET_VIEW_VIEW_TEST_SUPPORT_H_
#define FRESHET_VIEW_VIEW_TEST_SUPPORT_H_

#include <string>
#include <string_view>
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

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments,
// standard input from /dev/null, and collects both outputs. A child still
// running after timeout_seconds is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds = 60);

// The full path of program on PATH, or "" when it is not there.
std::string FindOnPath(const std::string& program);

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_TEST_SUPPORT_H_
