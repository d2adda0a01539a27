/*
 * Turns the argument list into a ParsedViewOptions in one left-to-right pass, and builds the usage
 * text around the bulletin size limit. The pass stops at the first error, so a bad option ahead of
 * "--help" is still reported as an error. Options may stand before or after the bulletin name. No
 * file is touched here; only the shape of the command line is judged.
 */
#include "view/view_options.h"

#include <string_view>

#include "view/view_files.h"

namespace freshet {
namespace {

constexpr std::string_view kOutputLong = "--output";
constexpr std::string_view kOutputLongWithValue = "--output=";

// Starts from a fresh result, so ok stays false and options read before the error are not handed
// back.
ParsedViewOptions Failure(std::string error) {
  ParsedViewOptions parsed;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

ParsedViewOptions ParseViewOptions(const std::vector<std::string>& args) {
  ParsedViewOptions parsed;
  ViewOptions& options = parsed.options;
  // A separate flag, because an empty argument also counts as a bulletin name and would leave
  // input_path looking unset.
  bool have_input = false;
  bool have_output = false;
  bool only_files = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and is taken as a file name, as is everything after
    // "--".
    bool is_option = !only_files && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_input) return Failure("only one bulletin file can be shown: '" + arg + "'");
      options.input_path = arg;
      have_input = true;
      continue;
    }
    if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      options.show_help = true;
      parsed.ok = true;
      return parsed;
    } else if (arg == "--version") {
      options.show_version = true;
      parsed.ok = true;
      return parsed;
    } else if (arg == "--html") {
      options.format = ViewFormat::kHtml;
    } else if (arg == kOutputLong || arg == "-o" || arg.starts_with(kOutputLongWithValue)) {
      std::string value;
      if (arg.starts_with(kOutputLongWithValue)) {
        // With "--output=o.txt" the nine characters of the prefix are cut off, leaving "o.txt".
        value = arg.substr(kOutputLongWithValue.size());
      } else if (i + 1 < args.size()) {
        // Moving i on keeps the value from being read again as the bulletin. The value is taken
        // whatever it looks like, so "-o --html" names a file "--html".
        value = args[++i];
      } else {
        return Failure("option '" + arg + "' needs a file name");
      }
      // An empty output_path means standard output, so an empty name has to be refused.
      if (value.empty()) return Failure("option '--output' needs a file name");
      if (have_output) return Failure("option '--output' given twice");
      options.output_path = value;
      have_output = true;
    } else {
      return Failure("unknown option '" + arg + "'");
    }
  }
  if (!have_input) return Failure("no bulletin file given");
  parsed.ok = true;
  return parsed;
}

std::string ViewUsageText() {
  std::string text =
      "Usage: freshet-view [--html] [--output FILE] BULLETIN\n"
      "Show a bulletin as the board shows it to a caller.\n"
      "\n"
      "  --html            write one self-contained HTML page instead of ANSI text\n"
      "  -o, --output FILE write to FILE instead of standard output\n"
      "  -h, --help        show this help and exit\n"
      "      --version     show the version and exit\n"
      "\n"
      "Without --html the bulletin is written with ANSI colour codes and UTF-8\n"
      "glyphs. On a terminal \"@CLS@\" clears the screen and \"@PAUSE@\" waits for\n"
      "a key (when standard input is a terminal too).\n"
      "\n"
      "A BULLETIN that does not exist as written is looked up without regard to\n"
      "case (bbs/disp/newfiles.bbs finds BBS/DISP/NEWFILES.BBS). Only a regular\n"
      "file of at most ";
  // Derived from the constant, so the help follows a change of the limit.
  text += std::to_string(kMaxBulletinBytes / kBytesPerMebibyte);
  text +=
      " MiB is read.\n"
      "\n"
      "Environment, for ANSI text on standard output (never for --output FILE):\n"
      "  NO_COLOR          set, even empty: no colour codes (bright text bold,\n"
      "                    grey and white backgrounds reversed)\n"
      "  TERM              unset, empty or \"dumb\" with a terminal on standard\n"
      "                    output: no escape sequences at all, plain UTF-8 text\n"
      "\n"
      "Exit status: 0 on success, 1 when a file cannot be read or written,\n"
      "2 on bad usage, 130 after Ctrl-C at a pause.\n";
  return text;
}

}  // namespace freshet
