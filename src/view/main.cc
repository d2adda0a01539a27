// freshet-view: shows a bulletin as the board shows it to a caller, on the
// terminal (ANSI colours, UTF-8 glyphs) or as an HTML page.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/plain_files.h"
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
constexpr int kInterruptKey = 0x03;    // Ctrl-C, read raw at the pause prompt

void Complain(const std::string& message) {
  std::string line = "freshet-view: " + message + "\n";
  std::fputs(line.c_str(), stderr);
}

// Shows the bulletin on standard output; on a terminal "@PAUSE@" waits for a
// key when the keyboard (standard input) is a terminal too.
int ShowOnStandardOutput(const std::vector<BulletinLine>& lines) {
  bool terminal = IsTerminal(kStandardOutput);
  bool can_wait = terminal && IsTerminal(kStandardInput);
  std::string pending;
  int error = 0;
  for (const BulletinLine& line : lines) {
    if (line.kind != BulletinLineKind::kPause || !can_wait) {
      pending += RenderAnsiLine(line, terminal);
      continue;
    }
    pending += AnsiPausePrompt();
    error = WriteAll(kStandardOutput, pending);
    if (error != 0) break;
    pending.clear();
    int key = WaitForRawKey();
    pending += "\n";
    if (key == kInterruptKey) {
      pending += kAnsiReset;
      WriteAll(kStandardOutput, pending);
      return kExitInterrupted;
    }
  }
  if (error == 0) {
    pending += kAnsiReset;
    error = WriteAll(kStandardOutput, pending);
  }
  if (error != 0) {
    Complain("cannot write to standard output: " + ErrorText(error));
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
  if (options.show_help || options.show_version) {
    std::string text =
        options.show_help ? ViewUsageText() : std::string("freshet-view ") + FRESHET_VERSION + "\n";
    int error = WriteAll(kStandardOutput, text);
    if (error != 0) {
      Complain("cannot write to standard output: " + ErrorText(error));
      return kExitFileError;
    }
    return kExitOk;
  }

  if (!options.output_path.empty() && IsSameFile(options.input_path, options.output_path)) {
    Complain("the output file '" + options.output_path + "' is the bulletin itself");
    return kExitUsage;
  }
  std::string bytes;
  std::string reason;
  if (!ReadBulletinFile(options.input_path, &bytes, &reason)) {
    Complain("cannot read '" + options.input_path + "': " + reason);
    return kExitFileError;
  }
  std::vector<BulletinLine> lines = ReadBulletin(bytes);

  if (options.format == ViewFormat::kAnsi && options.output_path.empty()) {
    return ShowOnStandardOutput(lines);
  }
  std::string page = options.format == ViewFormat::kHtml
                         ? RenderHtml(lines, BaseName(options.input_path))
                         : RenderAnsi(lines, /*terminal=*/false);
  int error = options.output_path.empty() ? WriteAll(kStandardOutput, page)
                                          : WriteFileReplacing(options.output_path, page);
  if (error != 0) {
    std::string where =
        options.output_path.empty() ? "to standard output" : "'" + options.output_path + "'";
    Complain("cannot write " + where + ": " + ErrorText(error));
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
