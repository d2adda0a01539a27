#include "run/command_line.h"

namespace freshet {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> dos_words;
  bool options_end = false;
  for (const std::string& arg : args) {
    if (options_end) {
      dos_words.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--verbose" || arg == "-v") {
      line.verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      if (line.unknown_option.empty()) line.unknown_option = arg;
    } else {
      dos_words.push_back(arg);
    }
  }
  for (const std::string& word : dos_words) {
    if (!line.dos_command_line.empty()) line.dos_command_line += ' ';
    line.dos_command_line += word;
  }
  return line;
}

std::string UsageText() {
  return "Usage: freshet [OPTION]... [/CFG=NAME]\n"
         "Writes the new-uploads bulletins named by the OUTFILE= lines of the configuration\n"
         "file (FRESHET.CFG, or NAME), from the board's MAKEWILD.DAT and ALLFILES.DAT.\n"
         "The screen goes to standard output (as text when it is no terminal that can\n"
         "show it); what needs the sysop goes to standard error.\n"
         "\n"
         "Options (anywhere on the line):\n"
         "  -h, --help     show this text and end\n"
         "      --version  show the version and end\n"
         "  -v, --verbose  end with one summary line on standard error: records read,\n"
         "                 new uploads found, listed and left out, each bulletin\n"
         "                 written, time taken\n"
         "  /?             as --help\n"
         "  --             what follows is all DOS command line\n"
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
         "  0  every bulletin was written\n"
         "  1  a failure report (or the screen could not be written to standard output)\n"
         "  2  an option that is not known\n"
         "A signal (SIGTERM, SIGINT, SIGHUP, ...) ends the run cleanly, and then the\n"
         "process, by that signal.\n"
         "\n"
         "See freshet(1) and the README.\n";
}

}  // namespace freshet
