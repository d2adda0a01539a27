// freshet-view: shows a bulletin as the board shows it to a caller, on the
// terminal (ANSI colours, UTF-8 glyphs) or as an HTML page.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "view/ansi_render.h"
#include "view/bulletin_reader.h"
#include "view/html_render.h"
#include "view/view_files.h"
#include "view/view_options.h"

namespace freshet {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // as a shell reports an interrupt
constexpr char kInterruptKey = 0x03;   // Ctrl-C, read raw at the pause prompt

void Complain(const std::string& message) {
  std::string line = "freshet-view: " + message + "\n";
  std::fputs(line.c_str(), stderr);
}

enum class KeyResult { kContinue, kInterrupt };

// Waits for one key on the terminal at standard input, without echo.
KeyResult WaitForKey() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return KeyResult::kContinue;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key = 0;
  ssize_t got = read(STDIN_FILENO, &key, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 && key == kInterruptKey ? KeyResult::kInterrupt : KeyResult::kContinue;
}

// Shows the bulletin on standard output; on a terminal "@PAUSE@" waits for a
// key when the keyboard (standard input) is a terminal too.
int ShowOnStandardOutput(const std::vector<BulletinLine>& lines) {
  bool terminal = isatty(STDOUT_FILENO) == 1;
  bool can_wait = terminal && isatty(STDIN_FILENO) == 1;
  std::string pending;
  std::string error;
  for (const BulletinLine& line : lines) {
    if (line.kind != BulletinLineKind::kPause || !can_wait) {
      pending += RenderAnsiLine(line, terminal);
      continue;
    }
    pending += AnsiPausePrompt();
    if (!WriteAll(STDOUT_FILENO, pending, &error)) break;
    pending.clear();
    KeyResult key = WaitForKey();
    pending += "\n";
    if (key == KeyResult::kInterrupt) {
      pending += kAnsiReset;
      WriteAll(STDOUT_FILENO, pending, &error);
      return kExitInterrupted;
    }
  }
  if (error.empty()) {
    pending += kAnsiReset;
    WriteAll(STDOUT_FILENO, pending, &error);
  }
  if (!error.empty()) {
    Complain("cannot write to standard output: " + error);
    return kExitFileError;
  }
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  ParsedViewOptions parsed = ParseViewOptions(args);
  if (!parsed.ok) {
    Complain(parsed.error);
    std::fputs("Try 'freshet-view --help' for more information.\n", stderr);
    return kExitUsage;
  }
  const ViewOptions& options = parsed.options;
  std::string error;
  if (options.show_help || options.show_version) {
    std::string text =
        options.show_help ? ViewUsageText() : std::string("freshet-view ") + FRESHET_VERSION + "\n";
    if (!WriteAll(STDOUT_FILENO, text, &error)) {
      Complain("cannot write to standard output: " + error);
      return kExitFileError;
    }
    return kExitOk;
  }

  if (!options.output_path.empty() && IsSameFile(options.input_path, options.output_path)) {
    Complain("the output file '" + options.output_path + "' is the bulletin itself");
    return kExitUsage;
  }
  std::string bytes;
  if (!ReadWholeFile(options.input_path, &bytes, &error)) {
    Complain("cannot read '" + options.input_path + "': " + error);
    return kExitFileError;
  }
  std::vector<BulletinLine> lines = ReadBulletin(bytes);

  if (options.format == ViewFormat::kAnsi && options.output_path.empty()) {
    return ShowOnStandardOutput(lines);
  }
  std::string page = options.format == ViewFormat::kHtml
                         ? RenderHtml(lines, BaseName(options.input_path))
                         : RenderAnsi(lines, /*terminal=*/false);
  if (options.output_path.empty()) {
    if (!WriteAll(STDOUT_FILENO, page, &error)) {
      Complain("cannot write to standard output: " + error);
      return kExitFileError;
    }
  } else if (!WriteFileReplacing(options.output_path, page, &error)) {
    Complain("cannot write '" + options.output_path + "': " + error);
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return freshet::Run(args);
}
