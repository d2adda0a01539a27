// freshet: writes the new-uploads bulletins of a board.
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "run/command_line.h"
#include "run/messages.h"
#include "run/run_sequence.h"
#include "run/standard_error.h"

int main(int argc, char** argv) {
  using namespace freshet;
  PosixHost posix;
  const Host host = posix.host();
  CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.refused.empty()) {
    StandardError(host.errors, host.environment)
        .Write(Priority::kFailure,
               MessageLine(line.refused) + "Try 'freshet --help' for more information.\n");
    return kExitUsage;
  }
  if (line.help || line.version) {
    std::string text = line.help ? UsageText() : std::string("freshet ") + FRESHET_VERSION + "\n";
    HostError written = host.terminal.WriteOutput(text);
    if (!written.ok()) {
      StandardError(host.errors, host.environment)
          .Write(Priority::kFailure,
                 MessageLine("cannot write to standard output: " + written.Reason()));
      return kExitFailure;
    }
    return kExitSuccess;
  }
  InstallCleanupHandlers();
  RunOptions options;
  options.verbose = line.verbose;
  options.quiet = line.quiet;
  options.check = line.check;
  options.user = line.user;
  options.html = line.html;
  options.atom = line.atom;
  options.feed_url = line.feed_url;
  options.page_url = line.page_url;
  int status = RunFreshet(host, line.dos_command_line, options);
  // A signal that asked the run to end ends the process now that the run has
  // cleaned up, as it would have ended it.
  if (int signal = host.signals.PendingSignal()) EndBySignal(signal);
  return status;
}
