// The program's one pass, from start to exit.
#ifndef FRESHET_RUN_RUN_SEQUENCE_H_
#define FRESHET_RUN_RUN_SEQUENCE_H_

#include <string>

#include "platform/host.h"

namespace freshet {

// How the Linux program was asked to run.
struct RunOptions {
  // One summary line on standard error at the end.
  bool verbose = false;
  // The final screen is not printed.
  bool quiet = false;
  // Everything up to the writing; then what would be written, on standard
  // output, and nothing written.
  bool check = false;
  // The account to run as ("": the board's owner, when root runs).
  std::string user;
  // A web page and an Atom feed of the same uploads, host paths ("": none),
  // the feed's own address, and the page's ("": the feed does not link to
  // the page).
  std::string html;
  std::string atom;
  std::string feed_url;
  std::string page_url;
};

// Runs the program on a host with its DOS command line as one text; returns
// the exit status (0 after a successful run, 1 after every failure).
int RunFreshet(const Host& host, const std::string& command_line, const RunOptions& options = {});

// The configuration file's name from the command line: "FRESHET.CFG" unless
// "/CFG=" names another.
std::string ConfigurationFileName(const std::string& command_line);
// Whether the name has an extension that no configuration file has.
bool HasRefusedExtension(const std::string& name);

}  // namespace freshet

#endif  // FRESHET_RUN_RUN_SEQUENCE_H_
