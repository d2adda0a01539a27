// Hosts for tests: the real file system (or any host underneath) with a fake
// clock, a fake date, no terminal and an environment of the test's own; and
// a process runner for the real binary.
#ifndef FRESHET_TESTING_TEST_HOST_H_
#define FRESHET_TESTING_TEST_HOST_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/host.h"
#include "platform/posix_accounts.h"
#include "platform/posix_file_system.h"

namespace freshet {

class TestHost : public FileSystemWrapper,
                 public Accounts,
                 public Clock,
                 public Terminal,
                 public Environment,
                 public ErrorStream,
                 public Signals {
 public:
  // Over the real file system (and the real accounts, after those below).
  TestHost();
  // Over another file system, with no accounts but those below.
  explicit TestHost(FileSystem* files);

  // The whole host, for a run.
  Host host() { return {*this, *this, *this, *this, *this, *this, *this}; }
  operator Host() { return host(); }

  // The environment that the program sees (nothing of the process's own).
  std::map<std::string, std::string> env;
  CivilDate today{2026, 12, 20};
  // The working directory the program is given, as the host would give it
  // (its symlinks resolved); unset: the test process's own (on the disk) or
  // the root folder.
  std::string working_directory;
  // What the program printed on standard output and standard error, and the
  // waits and tones it made.
  std::string output;
  std::string errors;
  std::vector<int64_t> waits;
  int64_t clock_ms = 0;
  // Who the program runs as: an ordinary user by default, whatever the test
  // process is, so that no run in a test ever switches accounts for real.
  ProcessIdentity identity{1000, 1000, 1000, 1000, false, false};
  // The account the program took, once it took one: nothing is switched,
  // only the identity above changes.
  std::optional<Account> became;

  HostError WorkingDirectory(std::string* path) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  ProcessIdentity Identity() override { return identity; }
  // Accounts that the lookups find before the host's own.
  std::vector<Account> accounts;
  HostError FindAccount(const std::string& name, Account* account) override;
  HostError AccountOfUser(uint32_t uid, Account* account) override;
  HostError BecomeAccount(const Account& account) override;
  CivilDate Today() override { return today; }
  // The time of the run, on today's date.
  LocalTime time_of_day{2026, 12, 20, 4, 30, 0, 60};
  LocalTime Now() override {
    LocalTime now = time_of_day;
    now.year = today.year;
    now.month = today.month;
    now.day = today.day;
    return now;
  }
  int64_t NowMilliseconds() override { return clock_ms; }
  void SleepMilliseconds(int64_t ms) override { clock_ms += ms; }
  // Standard output a terminal of this size (standard input never is one):
  // with TERM set, the screen is drawn on it live.
  bool terminal = false;
  int terminal_rows = 25;
  int terminal_columns = 80;
  bool OutputIsTerminal() override { return terminal; }
  bool InputIsTerminal() override { return false; }
  int TerminalRows() override { return terminal ? terminal_rows : 0; }
  int TerminalColumns() override { return terminal ? terminal_columns : 0; }
  void BeginScreen(bool) override {}
  void EndScreen() override {}
  HostError WriteOutput(const std::string& bytes) override {
    output += bytes;
    return HostError();
  }
  void WriteError(const std::string& text) override { errors += text; }
  // Standard error as the file of this identity (the journal's stream, say).
  std::optional<FileIdentity> error_stream;
  HostError ErrorStreamIdentity(FileIdentity* identity) override {
    if (!error_stream) return HostError::FromErrno(EBADF);
    *identity = *error_stream;
    return HostError();
  }
  bool WaitForKey(int64_t ms) override;
  // No terminal: no key can come.
  int ReadRawKey() override { return -1; }
  // No signal ever comes.
  int PendingSignal() override { return 0; }

 private:
  // The real file system and accounts, when the test host is over them.
  std::unique_ptr<PosixFileSystem> disk_;
  std::unique_ptr<PosixAccounts> disk_accounts_;
};

// A folder that is removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (parents created) under the folder; returns its full path.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  std::string MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListNames(const std::string& path);

// The row of a screen dump (1-based), "" when past its end.
std::string DumpRow(const std::string& dump, int row);
// How many lines a text holds (its line feeds).
int CountLines(const std::string& text);

struct ProcessResult {
  int status = -1;
  std::string out;
};

// Runs the real freshet binary with exactly this environment (plus a fake
// date through libfaketime when date is set and the library is installed),
// standard input from /dev/null, in the working directory cwd.
ProcessResult RunBinary(const std::string& binary, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const std::string& cwd,
                        const std::string& fake_date = "2026-12-20 12:00:00");

}  // namespace freshet

#endif  // FRESHET_TESTING_TEST_HOST_H_
