// freshet-view: shows a bulletin as the board shows it to a caller, on the
// terminal (ANSI colours, UTF-8 glyphs) or as an HTML page.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plain_files.h"
#include "view/ansi_render.h"
#include "view/bulletin_reader.h"
#include "view/case_lookup.h"
#include "view/html_render.h"
#include "view/terminal_look.h"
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

std::optional<std::string_view> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// Hands the bulletin to a renderer and writes the output out as it grows. On
// a terminal with a keyboard, "@PAUSE@" shows its prompt and waits for a key.
class Display : public BulletinSink {
 public:
  Display(BulletinSink* renderer, ViewOutput* output) : renderer_(renderer), output_(output) {}

  void WaitAtPause(AnsiLook look) {
    wait_at_pause_ = true;
    look_ = look;
  }

  bool Text(uint8_t attribute, std::string_view text) override {
    return renderer_->Text(attribute, text) && Flush(false);
  }

  bool EndLine(BulletinLineKind kind) override {
    if (kind != BulletinLineKind::kPause || !wait_at_pause_) {
      return renderer_->EndLine(kind) && Flush(false);
    }
    *output_->pending() += AnsiPausePrompt(look_);
    if (!Flush(true)) return false;
    int key = WaitForRawKey();
    *output_->pending() += "\n";
    if (key == kInterruptKey) {
      interrupted_ = true;
      return false;
    }
    return true;
  }

  int error() const { return error_; }
  bool interrupted() const { return interrupted_; }

 private:
  bool Flush(bool now) {
    error_ = output_->Flush(now);
    return error_ == 0;
  }

  BulletinSink* renderer_;
  ViewOutput* output_;
  bool wait_at_pause_ = false;
  AnsiLook look_ = AnsiLook::kColour;
  int error_ = 0;
  bool interrupted_ = false;
};

std::string WriteFailure(const ViewOptions& options, int error) {
  std::string where =
      options.output_path.empty() ? "to standard output" : "'" + options.output_path + "'";
  return "cannot write " + where + ": " + ErrorText(error);
}

// Shows the bulletin's bytes as the options ask, into output.
int Show(const ViewOptions& options, std::string_view bytes, const std::string& bulletin_path,
         ViewOutput* output) {
  int error = 0;
  bool interrupted = false;
  if (options.format == ViewFormat::kHtml) {
    HtmlRenderer renderer(output->pending(), BaseName(bulletin_path));
    Display display(&renderer, output);
    ReadBulletin(bytes, &display);
    renderer.Finish();
    error = display.error();
  } else {
    ViewDestination destination = !options.output_path.empty()  ? ViewDestination::kOutputFile
                                  : IsTerminal(kStandardOutput) ? ViewDestination::kTerminal
                                                                : ViewDestination::kStandardOutput;
    AnsiLook look = ChooseAnsiLook(destination, Environment("NO_COLOR"), Environment("TERM"));
    bool terminal = destination == ViewDestination::kTerminal;
    AnsiRenderer renderer(output->pending(), terminal, look);
    Display display(&renderer, output);
    if (terminal && IsTerminal(kStandardInput)) display.WaitAtPause(look);
    ReadBulletin(bytes, &display);
    renderer.Finish();
    error = display.error();
    interrupted = display.interrupted();
  }
  if (error == 0) error = output->Finish();
  if (error != 0) {
    Complain(WriteFailure(options, error));
    return kExitFileError;
  }
  return interrupted ? kExitInterrupted : kExitOk;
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

  // A path that names nothing as given is looked up without regard to case;
  // when that finds nothing either, reading the path as given says why.
  std::string bulletin = FindIgnoringCase(options.input_path).value_or(options.input_path);
  if (!options.output_path.empty() && IsSameFile(bulletin, options.output_path)) {
    Complain("the output file '" + options.output_path + "' is the bulletin itself");
    return kExitUsage;
  }
  std::string bytes;
  std::string reason;
  if (!ReadBulletinFile(bulletin, &bytes, &reason)) {
    Complain("cannot read '" + bulletin + "': " + reason);
    return kExitFileError;
  }

  ViewOutput output;
  if (!options.output_path.empty()) {
    int error = output.OpenFile(options.output_path);
    if (error != 0) {
      Complain(WriteFailure(options, error));
      return kExitFileError;
    }
  }
  return Show(options, bytes, bulletin, &output);
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return freshet::Run(args);
}
