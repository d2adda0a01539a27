/*
 * Turns the argument list into one CommandLine value: flags, option values, the DOS command line
 * and the first reason to refuse the run. A single pass tries an argument as the end marker, a
 * long flag, an option with a value and a bundle of short flags, in that order; what is left and
 * does not start with "-" becomes a DOS word. Rules that tie options together wait until the pass
 * is over, since options may come in any order. Problems are recorded in the result, not thrown or
 * printed here. The usage text is a separate literal that shares no data with the parser.
 */
#include "run/command_line.h"

#include <cstring>

#include "common/printable.h"
#include "listing/web_text.h"

namespace freshet {
namespace {

// An option that takes a value, and what the value is called in a refusal.
struct ValueOption {
  const char* name;
  const char* value;
  // A pointer to member lets one loop store a value in whichever field the matched row names.
  std::string CommandLine::*field;
};

// A row here is enough for the parser to accept both "--name VALUE" and "--name=VALUE" and to
// refuse a missing or repeated value; rules between options are written out after the parsing
// loop.
constexpr ValueOption kValueOptions[] = {
    {"--user", "an account name", &CommandLine::user},
    {"--html", "a file name", &CommandLine::html},
    {"--atom", "a file name", &CommandLine::atom},
    {"--feed-url", "a URL", &CommandLine::feed_url},
    {"--page-url", "a URL", &CommandLine::page_url},
};

// The short options that may stand alone or bundled ("-qv").
bool SetShortOption(char letter, CommandLine& line) {
  switch (letter) {
    case 'h':
      line.help = true;
      return true;
    case 'v':
      line.verbose = true;
      return true;
    case 'q':
      line.quiet = true;
      return true;
  }
  // Letters before the unknown one have already been set in line, so the caller passes a copy that
  // it can drop.
  return false;
}

// Sets the flag option arg; false when it is none.
bool SetLongOption(const std::string& arg, CommandLine& line) {
  // "/?" has to be caught here, or it would pass as a DOS word the way "/CFG=NAME" does.
  if (arg == "--help" || arg == "/?") {
    line.help = true;
  } else if (arg == "--version") {
    line.version = true;
  } else if (arg == "--verbose") {
    line.verbose = true;
  } else if (arg == "--quiet") {
    line.quiet = true;
  } else if (arg == "--check") {
    line.check = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> dos_words;
  // Keeps only the first reason. Parsing goes on after a refusal, so a later complaint, perhaps a
  // result of the first, does not replace it.
  auto refuse = [&line](const std::string& why) {
    if (line.refused.empty()) line.refused = why;
  };
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After the marker even "-q", "--help" or a second "--" is a DOS word.
    if (options_end) {
      dos_words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (SetLongOption(arg, line)) continue;
    const ValueOption* taking = nullptr;
    std::string value;
    bool has_value = false;
    for (const ValueOption& option : kValueOptions) {
      const size_t length = std::strlen(option.name);
      if (arg == option.name) {
        taking = &option;
        // The next argument is taken whatever it looks like: "--html --quiet" names a file
        // "--quiet" and leaves quiet unset. Moving i on keeps the loop from reading the value
        // again as an argument.
        if (i + 1 < args.size()) {
          value = args[++i];
          has_value = true;
        }
      } else if (arg.compare(0, length, option.name) == 0 && arg.size() > length &&
                 arg[length] == '=') {
        taking = &option;
        // Only the first "=" after the name separates: "--html=a=b" has a name of 6 characters, so
        // the value starts at index 7 and is "a=b".
        value = arg.substr(length + 1);
        has_value = true;
      }
      if (taking != nullptr) break;
    }
    if (taking != nullptr) {
      std::string& field = line.*(taking->field);
      // An empty value counts as missing, so an empty field can stand for "not given" in the
      // repeat test below and in the checks after the loop.
      if (!has_value || value.empty()) {
        refuse(std::string("option '") + taking->name + "' needs " + taking->value);
      } else if (!field.empty()) {
        refuse(std::string("option '") + taking->name + "' is given twice");
      } else {
        field = value;
      }
      continue;
    }
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      bool known = true;
      // A bundle counts whole or not at all: for "-qx" the copy gets quiet, then "x" is unknown
      // and line keeps its old flags.
      CommandLine set = line;
      for (size_t k = 1; k < arg.size() && known; ++k) known = SetShortOption(arg[k], set);
      if (known) {
        line = set;
      } else {
        refuse("unknown option '" + Echo(arg) + "'");
      }
      continue;
    }
    // Reached by a lone "-" and by long options that nothing above matched. An empty argument
    // passes on to the DOS words.
    if (!arg.empty() && arg[0] == '-') {
      refuse("unknown option '" + Echo(arg) + "'");
      continue;
    }
    dos_words.push_back(arg);
  }
  if (!line.atom.empty() && line.feed_url.empty()) {
    refuse("option '--atom' needs '--feed-url URL', the address the feed is served from");
  }
  // Checked whether or not --atom was given.
  if (!line.feed_url.empty()) {
    const std::string problem = FeedUrlProblem(line.feed_url);
    if (!problem.empty()) refuse("option '--feed-url': " + problem);
  }
  // The page's address is for the feed's links to the page's rows, which
  // this run writes both.
  if (!line.page_url.empty() && line.atom.empty()) {
    refuse("option '--page-url' needs '--atom FILE': only the feed's entries link to the page");
  }
  if (!line.page_url.empty() && line.html.empty()) {
    refuse(
        "option '--page-url' needs '--html FILE': the feed's entries link to rows of the page "
        "that this run writes");
  }
  if (!line.page_url.empty()) {
    const std::string problem = PageUrlProblem(line.page_url);
    if (!problem.empty()) refuse("option '--page-url': " + problem);
  }
  for (const std::string& word : dos_words) {
    // One space joins the words, so bounds between arguments are lost: "A B" as one argument and
    // "A", "B" as two give the same text. An empty argument between two words leaves two spaces.
    if (!line.dos_command_line.empty()) line.dos_command_line += ' ';
    line.dos_command_line += word;
  }
  return line;
}

// Written by hand, not built from kValueOptions: a new or renamed option has to be changed here as
// well.
std::string UsageText() {
  return "Usage: freshet [OPTION]... [/CFG=NAME]\n"
         "Writes the new-uploads bulletins named by the OUTFILE= lines of the configuration\n"
         "file (FRESHET.CFG, or NAME), from the board's MAKEWILD.DAT and ALLFILES.DAT.\n"
         "The screen goes to standard output (as text when it is no terminal that can\n"
         "show it); what needs the sysop goes to standard error.\n"
         "\n"
         "Options (anywhere on the line; short ones may be bundled, as -qv):\n"
         "  -h, --help        show this text and end\n"
         "      --version     show the version and end\n"
         "  -v, --verbose     end with one summary line on standard error: records read,\n"
         "                    new uploads found, listed and left out, each bulletin\n"
         "                    written, time taken\n"
         "  -q, --quiet       do not print the final screen (standard error and the exit\n"
         "                    status are as without it)\n"
         "      --check       do everything but write, and try each output's folder as\n"
         "                    the run will: say on standard output what each bulletin,\n"
         "                    the page and the feed would be (or why it cannot be\n"
         "                    written), and every line of the configuration that is\n"
         "                    warned of; run it after a change\n"
         "      --user NAME   run as the account NAME (root only); a run as root takes the\n"
         "                    account that owns the board's folder by itself\n"
         "      --html FILE   also write a web page of the new uploads to FILE (a host path)\n"
         "      --atom FILE   also write an Atom feed of the new uploads to FILE\n"
         "      --feed-url URL  where the feed is served from (needed with --atom)\n"
         "      --page-url URL  where the page is served from: each entry of the feed\n"
         "                    links to its upload's row of the page (needs --html and\n"
         "                    --atom)\n"
         "  /?                as --help\n"
         "  --                what follows is all DOS command line\n"
         "Any other argument starting with \"-\" is refused before anything is read.\n"
         "\n"
         "Environment:\n"
         "  FRESHET_DRIVES  DOS drive letters mapped to folders, e.g. C=/srv/bbs/c;D=/cdrom\n"
         "                  (unset: C=/)\n"
         "  FRESHET_PATH    the DOS search path, e.g. C:\\WILDCAT;C:\\UTIL (unset: none)\n"
         "  FRESHET_HEAP    the far heap in bytes, which sets how many uploads fit\n"
         "                  (unset: 600000)\n"
         "  NO_COLOR        set: the screen on a terminal has no colours\n"
         "  TERM            unset or dumb: the screen is printed as text at the end\n"
         "\n"
         "Exit status:\n"
         "  0  every bulletin (and the page and feed asked for) was written; with\n"
         "     --check, everything would be\n"
         "  1  a failure report, a page or feed that could not be written, a root run\n"
         "     that could not take the board's account, or a screen that could not be\n"
         "     written to standard output\n"
         "  2  an option that is not known, is given twice, lacks its value or has one\n"
         "     it cannot take (--atom without --feed-url, --page-url without --html\n"
         "     and --atom, a --feed-url or --page-url that is no address); nothing\n"
         "     was done. Also a page or feed that is a bulletin, a file the run reads\n"
         "     or the other web file: refused before anything is written\n"
         "A signal (SIGTERM, SIGINT, SIGHUP, ...) ends the run cleanly, and then the\n"
         "process, by that signal.\n"
         "\n"
         "See freshet(1) and the README.\n";
}

}  // namespace freshet
