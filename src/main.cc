// freshet: writes the new-uploads bulletins of a board.
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "run/command_line.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  using namespace freshet;
  PosixHost host;
  CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.unknown_option.empty()) {
    host.WriteError("freshet: unknown option '" + line.unknown_option +
                    "'\nTry 'freshet --help' for more information.\n");
    return kExitUsage;
  }
  if (line.help || line.version) {
    std::string text = line.help ? UsageText() : std::string("freshet ") + FRESHET_VERSION + "\n";
    HostError written = host.WriteOutput(text);
    if (!written.ok()) {
      host.WriteError("freshet: cannot write to standard output: " + written.Reason() + "\n");
      return kExitFailure;
    }
    return kExitSuccess;
  }
  InstallCleanupHandlers();
  RunOptions options;
  options.verbose = line.verbose;
  int status = RunFreshet(host, line.dos_command_line, options);
  // A signal that asked the run to end ends the process now that the run has
  // cleaned up, as it would have ended it.
  if (int signal = host.PendingSignal()) EndBySignal(signal);
  return status;
}
