// Runs a program on a terminal of its own, as a sysop runs it from a shell:
// a new pseudo-terminal of 80 x 25 cells, the child's controlling terminal,
// with standard output and standard error on it, and standard input on it
// too when the run has a keyboard. The terminal passes the program's bytes
// through as they are (no CR added before LF), and starts in line mode with
// echo on and the signal keys on.
#ifndef FRESHET_TESTING_TERMINAL_PROCESS_H_
#define FRESHET_TESTING_TERMINAL_PROCESS_H_

#include <map>
#include <string>
#include <vector>

namespace freshet {

struct TerminalRun {
  std::vector<std::string> argv;  // argv[0] the program's path
  // Exactly this environment (plus the sanitizers' options).
  std::map<std::string, std::string> env;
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

}  // namespace freshet

#endif  // FRESHET_TESTING_TERMINAL_PROCESS_H_
