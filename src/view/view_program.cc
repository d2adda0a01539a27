#include "view/view_program.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/signal_name.h"
#include "view/ansi_render.h"
#include "view/bulletin_reader.h"
#include "view/case_lookup.h"
#include "view/html_render.h"
#include "view/terminal_look.h"
#include "view/view_files.h"
#include "view/view_options.h"

namespace freshet {
namespace {

constexpr int kInterruptKey = 0x03;  // Ctrl-C, read raw at the pause prompt

// Says what went wrong, unless a signal ends the run: then the run ends as
// the signal would have ended it, without a word.
void Complain(ViewerHost& viewer, const std::string& message) {
  if (viewer.PendingSignal() == 0) viewer.WriteError("freshet-view: " + message + "\n");
}

ViewOutcome Ended(ViewerHost& viewer, int exit_status) {
  ViewOutcome outcome;
  outcome.exit_status = exit_status;
  outcome.end_by_signal = viewer.PendingSignal();
  return outcome;
}

std::string WriteFailure(const ViewOptions& options, HostError error) {
  std::string where =
      options.output_path.empty() ? "to standard output" : "'" + options.output_path + "'";
  return "cannot write " + where + ": " + error.Reason();
}

// What keeps a viewer run by root from writing the output file, said so
// that the sysop knows what to do instead.
std::string RootsWriteFailure(const ViewOptions& options, HostError error, uint32_t owner) {
  const std::string where = "'" + options.output_path + "'";
  if (error == HostError::NotRegularFile()) {
    return "cannot write " + where +
           ": it is not a regular file, and freshet-view run by root writes only into one of "
           "its own (leave out --output to write to standard output)";
  }
  if (error == HostError::FromErrno(EPERM)) {
    return "cannot write " + where + ": it belongs to user id " + std::to_string(owner) +
           ", and freshet-view run by root replaces only root's own files (run it as that "
           "account, or remove the file first)";
  }
  return WriteFailure(options, error);
}

// A pipe on standard output that no one reads any more ends the viewer as
// it ends any program that writes into one: by SIGPIPE, without a word.
ViewOutcome CannotWrite(ViewerHost& viewer, const ViewOptions& options, HostError error) {
  if (options.output_path.empty() && error == HostError::FromErrno(EPIPE)) {
    ViewOutcome outcome;
    outcome.exit_status = kViewExitFileError;
    outcome.end_by_signal = ClosedPipeSignal();
    return outcome;
  }
  Complain(viewer, WriteFailure(options, error));
  return Ended(viewer, kViewExitFileError);
}

// Hands the bulletin to a renderer and writes the output out as it grows. On
// a terminal with a keyboard, "@PAUSE@" shows its prompt and waits for a key.
// A signal that asks the viewer to end stops it where it is.
class Display : public BulletinSink {
 public:
  Display(ViewerHost& viewer, BulletinSink* renderer, ViewOutput* output)
      : viewer_(viewer), renderer_(renderer), output_(output) {}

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
    int key = viewer_.ReadRawKey();
    if (viewer_.PendingSignal() != 0) return false;
    *output_->pending() += "\n";
    if (key == kInterruptKey) {
      interrupted_ = true;
      return false;
    }
    return true;
  }

  HostError error() const { return error_; }
  bool interrupted() const { return interrupted_; }

 private:
  bool Flush(bool now) {
    if (viewer_.PendingSignal() != 0) return false;
    error_ = output_->Flush(now);
    return error_.ok();
  }

  ViewerHost& viewer_;
  BulletinSink* renderer_;
  ViewOutput* output_;
  bool wait_at_pause_ = false;
  AnsiLook look_ = AnsiLook::kColour;
  HostError error_;
  bool interrupted_ = false;
};

std::optional<std::string_view> AsView(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return std::string_view(*value);
}

// Shows the bulletin's bytes as the options ask, into output.
ViewOutcome Show(ViewerHost& viewer, const ViewOptions& options, std::string_view bytes,
                 const std::string& bulletin_path, ViewOutput* output) {
  HostError error;
  bool interrupted = false;
  if (options.format == ViewFormat::kHtml) {
    HtmlRenderer renderer(output->pending(), BaseName(bulletin_path));
    Display display(viewer, &renderer, output);
    ReadBulletin(bytes, &display);
    renderer.Finish();
    error = display.error();
  } else {
    ViewDestination destination = !options.output_path.empty() ? ViewDestination::kOutputFile
                                  : viewer.OutputIsTerminal()  ? ViewDestination::kTerminal
                                                               : ViewDestination::kStandardOutput;
    std::optional<std::string> no_color = viewer.GetEnv("NO_COLOR");
    std::optional<std::string> term = viewer.GetEnv("TERM");
    AnsiLook look = ChooseAnsiLook(options.color, destination, AsView(no_color), AsView(term));
    bool terminal = destination == ViewDestination::kTerminal;
    AnsiRenderer renderer(output->pending(), terminal, look);
    Display display(viewer, &renderer, output);
    if (terminal && viewer.InputIsTerminal()) display.WaitAtPause(look);
    ReadBulletin(bytes, &display);
    renderer.Finish();
    error = display.error();
    interrupted = display.interrupted();
  }
  // Stopped by a signal: nothing more is written, and the output file, not
  // complete, is not put in place.
  if (viewer.PendingSignal() != 0) return Ended(viewer, kViewExitFileError);
  if (error.ok()) error = output->Finish();
  if (!error.ok()) return CannotWrite(viewer, options, error);
  return Ended(viewer, interrupted ? kViewExitInterrupted : kViewExitOk);
}

// Whether both paths lead to one existing file.
bool IsSameFile(ViewerHost& viewer, const std::string& a, const std::string& b) {
  HostFileInfo first;
  HostFileInfo second;
  return viewer.LookAt(a, &first).ok() && viewer.LookAt(b, &second).ok() &&
         first.identity == second.identity;
}

}  // namespace

ViewOutcome RunViewer(ViewerHost& viewer, const std::vector<std::string>& args) {
  ParsedViewOptions parsed = ParseViewOptions(args);
  if (!parsed.ok) {
    Complain(viewer, parsed.error + "\nTry 'freshet-view --help' for more information.");
    return Ended(viewer, kViewExitUsage);
  }
  const ViewOptions& options = parsed.options;
  if (options.show_help || options.show_version) {
    std::string text =
        options.show_help ? ViewUsageText() : std::string("freshet-view ") + FRESHET_VERSION + "\n";
    HostError error = viewer.WriteOutput(text);
    if (!error.ok()) return CannotWrite(viewer, options, error);
    return Ended(viewer, kViewExitOk);
  }

  // A path that names nothing as given is looked up without regard to case;
  // when that finds nothing either, reading the path as given says why.
  std::string bulletin = FindIgnoringCase(viewer, options.input_path).value_or(options.input_path);
  if (!options.output_path.empty() && IsSameFile(viewer, bulletin, options.output_path)) {
    Complain(viewer, "the output file '" + options.output_path + "' is the bulletin itself");
    return Ended(viewer, kViewExitUsage);
  }
  std::string bytes;
  std::string reason;
  if (!ReadBulletinFile(viewer, bulletin, &bytes, &reason)) {
    Complain(viewer, "cannot read '" + bulletin + "': " + reason);
    return Ended(viewer, kViewExitFileError);
  }

  ViewOutput output(viewer);
  if (!options.output_path.empty()) {
    uint32_t owner = 0;
    HostError error = output.OpenFile(options.output_path, &owner);
    if (!error.ok()) {
      Complain(viewer, viewer.privileged() ? RootsWriteFailure(options, error, owner)
                                           : WriteFailure(options, error));
      return Ended(viewer, kViewExitFileError);
    }
  }
  return Show(viewer, options, bytes, bulletin, &output);
}

}  // namespace freshet
