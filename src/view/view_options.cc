/*
 * Turns the argument list into a ParsedViewOptions in one pass from left to right, and builds the
 * help text. Each argument is taken as the bulletin's name or as an option, and the first mistake
 * met ends the pass with a message. What depends on the whole line, a missing bulletin or --color
 * together with --html, is checked after the loop, so options and file name may come in either
 * order.
 */
#include "view/view_options.h"

#include <string_view>

#include "view/view_files.h"

namespace freshet {
namespace {

constexpr std::string_view kOutputLong = "--output";
// The forms with "=" are matched as prefixes, and their length is where the value starts:
// "--output=o.txt" gives "o.txt".
constexpr std::string_view kOutputLongWithValue = "--output=";
constexpr std::string_view kColorLong = "--color";
constexpr std::string_view kColorLongWithValue = "--color=";

// The value of --color=WHEN.
bool ParseColor(std::string_view when, ViewColor* color) {
  // The match is exact and case-sensitive, and *color is written only on a match, so a refused
  // word leaves the caller's value as it was.
  if (when == "auto") {
    *color = ViewColor::kAuto;
  } else if (when == "always") {
    *color = ViewColor::kAlways;
  } else if (when == "never") {
    *color = ViewColor::kNever;
  } else {
    return false;
  }
  return true;
}

bool IsColorWord(std::string_view arg) {
  ViewColor unused;
  return ParseColor(arg, &unused);
}

ParsedViewOptions Failure(std::string error) {
  // ok starts out false and the options are the defaults, so whatever was read before the mistake
  // does not reach the caller.
  ParsedViewOptions parsed;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

ParsedViewOptions ParseViewOptions(const std::vector<std::string>& args) {
  ParsedViewOptions parsed;
  ViewOptions& options = parsed.options;
  bool have_input = false;
  bool have_output = false;
  bool only_files = false;
  bool color_given = false;
  // The bulletin's name came right after a bare --color and reads as its
  // value: said when a second name follows.
  bool input_reads_as_color = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or an empty argument is too short for an option and counts as a file name, as
    // does everything after "--", even a second "--".
    bool is_option = !only_files && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_input) {
        std::string error = "only one bulletin file can be shown: '" + arg + "'";
        if (input_reads_as_color) {
          error += " (for --color, write --color=" + options.input_path + ")";
        }
        return Failure(error);
      }
      options.input_path = arg;
      have_input = true;
      // For "--color never a", "never" becomes the bulletin and sets this; "a" then fails with the
      // hint to write --color=never. At i == 0 there is no earlier argument to look at.
      input_reads_as_color = i > 0 && args[i - 1] == kColorLong && IsColorWord(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so a mistake further on goes unnoticed, while an earlier one has already
      // failed.
      options.show_help = true;
      parsed.ok = true;
      return parsed;
    } else if (arg == "--version") {
      options.show_version = true;
      parsed.ok = true;
      return parsed;
    } else if (arg == "--html") {
      options.format = ViewFormat::kHtml;
    } else if (arg == kColorLong) {
      options.color = ViewColor::kAlways;
      color_given = true;
    } else if (arg.starts_with(kColorLongWithValue)) {
      const std::string when = arg.substr(kColorLongWithValue.size());
      if (!ParseColor(when, &options.color)) {
        return Failure("option '--color' takes auto, always or never, not '" + when + "'");
      }
      color_given = true;
    } else if (arg == kOutputLong || arg == "-o" || arg.starts_with(kOutputLongWithValue)) {
      std::string value;
      if (arg.starts_with(kOutputLongWithValue)) {
        value = arg.substr(kOutputLongWithValue.size());
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "-o --html" names a file "--html";
        // the ++i keeps the loop from reading it again.
        value = args[++i];
      } else {
        return Failure("option '" + arg + "' needs a file name");
      }
      // An empty output_path means standard output, so an empty name let through here would
      // silently send the text there.
      if (value.empty()) return Failure("option '--output' needs a file name");
      if (have_output) return Failure("option '--output' given twice");
      options.output_path = value;
      have_output = true;
    } else {
      return Failure("unknown option '" + arg + "'");
    }
  }
  if (!have_input) return Failure("no bulletin file given");
  // kAuto is also the default, so options.color alone cannot tell that --color=auto was given;
  // with --html that is refused too.
  if (color_given && options.format == ViewFormat::kHtml) {
    return Failure("option '--color' is for terminal text; an HTML page always has its colours");
  }
  parsed.ok = true;
  return parsed;
}

std::string ViewUsageText() {
  std::string text =
      "Usage: freshet-view [--color[=WHEN]] [--output FILE] BULLETIN\n"
      "       freshet-view --html [--output FILE] BULLETIN\n"
      "Show a bulletin as the board shows it to a caller.\n"
      "\n"
      "  --color[=WHEN]    when the text gets colour codes: auto (the default),\n"
      "                    always (--color alone) or never\n"
      "  --html            write one self-contained HTML page instead of ANSI text\n"
      "  -o, --output FILE write to FILE instead of standard output\n"
      "  -h, --help        show this help and exit\n"
      "      --version     show the version and exit\n"
      "\n"
      "Without --html the bulletin is written as UTF-8 text. With --color=auto it\n"
      "gets ANSI colour codes only on a terminal whose TERM is set and not \"dumb\";\n"
      "into a pipe or a file it goes as plain text, with no escape sequence at all.\n"
      "--color=always sends the colour codes wherever the text goes (less -R shows\n"
      "them), whatever NO_COLOR and TERM say; --color=never sends none. On a\n"
      "terminal \"@CLS@\" clears the screen (the plain text shows a separator line\n"
      "instead) and \"@PAUSE@\" waits for a key when standard input is a terminal\n"
      "too.\n"
      "\n"
      "A BULLETIN that does not exist as written is looked up without regard to\n"
      "case (bbs/disp/newfiles.bbs finds BBS/DISP/NEWFILES.BBS). Only a regular\n"
      "file of at most ";
  // Worked out from the constants, so the help follows when the limit changes.
  text += std::to_string(kMaxBulletinBytes / kBytesPerMebibyte);
  text +=
      " MiB is read.\n"
      "\n"
      "Environment, for --color=auto on a terminal:\n"
      "  NO_COLOR          set, even empty: no colour codes (bright text bold,\n"
      "                    grey and white backgrounds reversed)\n"
      "  TERM              unset, empty or \"dumb\": no escape sequences at all,\n"
      "                    plain UTF-8 text\n"
      "\n"
      "Exit status: 0 on success, 1 when a file cannot be read or written,\n"
      "2 on bad usage, 130 after Ctrl-C at a pause.\n";
  return text;
}

}  // namespace freshet
