// freshet-view: shows a bulletin as the board shows it to a caller, on the
// terminal (ANSI colours, UTF-8 glyphs) or as an HTML page.
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "view/view_program.h"
#include "view/viewer_host.h"

int main(int argc, char** argv) {
  using namespace freshet;
  // A signal that asks the viewer to end ends it along its normal path: the
  // output file not yet complete is removed, the terminal's modes restored.
  InstallCleanupHandlers();
  PosixHost host;
  ViewerHost viewer(host.host());
  ViewOutcome outcome = RunViewer(viewer, std::vector<std::string>(argv + 1, argv + argc));
  if (outcome.end_by_signal != 0) EndBySignal(outcome.end_by_signal);
  return outcome.exit_status;
}
