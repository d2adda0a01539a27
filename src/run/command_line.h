// The program's command line as the shell passes it: the options of the
// Linux program, and the rest, which is the DOS command line.
#ifndef FRESHET_RUN_COMMAND_LINE_H_
#define FRESHET_RUN_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace freshet {

struct CommandLine {
  bool help = false;     // --help, -h, /?
  bool version = false;  // --version
  bool verbose = false;  // --verbose, -v
  bool quiet = false;    // --quiet, -q
  bool check = false;    // --check
  std::string user;      // --user NAME
  std::string html;      // --html FILE
  std::string atom;      // --atom FILE
  std::string feed_url;  // --feed-url URL
  std::string page_url;  // --page-url URL
  // The other arguments joined with single blanks: what DOS hands the
  // program ("/CFG=NIGHTLY.CFG").
  std::string dos_command_line;
  // Why the run must not start (an option that is not known, one without
  // its value): the standard-error line's text. Empty when there is none.
  std::string refused;
};

// Reads the arguments after the program's name. Options may stand anywhere;
// "--" ends them (what follows is all DOS command line). A value is the next
// argument or follows "=" ("--html=FILE"); short options may be bundled
// ("-qv").
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help: the options, the environment and the exit statuses.
std::string UsageText();

// Exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace freshet

#endif  // FRESHET_RUN_COMMAND_LINE_H_
