// Runs the real binary as cron or a shell would, with what a test needs to
// make the host hostile: an environment of its own, a working directory, a
// umask, a file-size limit, standard output to a file or a closed pipe, a
// signal sent after a delay, and a deadline after which it is killed.
#ifndef FRESHET_TESTING_PROCESS_H_
#define FRESHET_TESTING_PROCESS_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace freshet {

struct ProcessSpec {
  std::string binary;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // exactly this (plus TZ and the sanitizers' options)
  std::string cwd;
  // The fake date through libfaketime, when it is installed; "" for none.
  std::string fake_date = "2026-12-20 12:00:00";
  int umask = 022;
  // The supplementary groups it starts with (setgroups, which needs root);
  // empty: the test process's own.
  std::vector<unsigned> groups;
  // Starts as this user and group, with no supplementary groups (which
  // needs root); -1: the test process's own.
  int uid = -1;
  int gid = -1;
  // RLIMIT_FSIZE in bytes; 0 for none.
  long file_size_limit = 0;
  // RLIMIT_AS in bytes (as `ulimit -v` sets it, in KiB); 0 for none.
  long address_space_limit = 0;
  // JOURNAL_STREAM set to standard error's device and inode, as systemd sets
  // it when standard error is the journal.
  bool stderr_is_journal = false;
  // Standard output: captured through a pipe (""), a file to write to
  // ("/dev/full" say), or a pipe whose reading end is closed ("closed-pipe"),
  // or a terminal of 80 columns and 25 rows ("terminal"; what is drawn on it
  // is captured, standard input stays /dev/null, TERM is as env gives it).
  std::string stdout_to;
  // Sent to the process this many milliseconds after it started; 0 for none.
  int signal = 0;
  int signal_after_ms = 0;
  // The process is killed (SIGKILL) after this long.
  int deadline_ms = 60000;
};

struct ProcessOutcome {
  bool exited = false;  // by exit (then `status`), else by `signal`
  int status = -1;
  int signal = 0;
  bool killed_at_deadline = false;
  std::string out;
  std::string err;
  long max_rss_kb = 0;
};

ProcessOutcome RunProcess(const ProcessSpec& spec);

// This process's environment, for a tool that needs it whole (a browser).
std::map<std::string, std::string> CurrentEnvironment();

// Whether libfaketime is installed, so that a fake date can be given.
bool FakeTimeAvailable();

// The program `name` (freshet, freshet-view) built without the sanitizers,
// for a test that runs it under an address-space limit: the sanitizers
// reserve terabytes of address space, far more than any such limit allows.
// In a build without them, the build's own program; in a sanitized build,
// the one in the folder that FRESHET_UNSANITIZED_PROGRAMS names (the slow
// tier gives the Release build that the README's build test installs), or
// "" when it names none.
std::string UnsanitizedProgram(const std::string& name);

// Runs body in a child process of its own, so that a hang or a crash is one
// failed check rather than the end of the test binary. Returns what body
// returned ("" for no problem), or what went wrong with the child.
std::string RunIsolated(const std::function<std::string()>& body, int deadline_ms = 60000);

}  // namespace freshet

#endif  // FRESHET_TESTING_PROCESS_H_
