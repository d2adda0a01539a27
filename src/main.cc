// freshet: writes the new-uploads bulletins of a board.
#include <cstdio>
#include <string>

#include "platform/posix_host.h"
#include "run/run_sequence.h"

namespace {

const char kUsage[] =
    "Usage: freshet [/CFG=NAME]\n"
    "Writes the new-uploads bulletins named by the OUTFILE= lines of the configuration\n"
    "file (FRESHET.CFG, or NAME), from the board's MAKEWILD.DAT and ALLFILES.DAT.\n"
    "\n"
    "Environment:\n"
    "  FRESHET_DRIVES  DOS drive letters mapped to folders, e.g. C=/srv/bbs/c;D=/cdrom\n"
    "                  (unset: C=/)\n"
    "  FRESHET_PATH    the DOS search path, e.g. C:\\WILDCAT;C:\\UTIL\n"
    "  FRESHET_HEAP    the far heap in bytes (unset: 600000)\n"
    "\n"
    "Exit status: 0 when every bulletin was written, 1 after a failure report.\n"
    "See freshet(1) and the README.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("freshet %s\n", FRESHET_VERSION);
    return 0;
  }
  // DOS hands a program its command line as one text.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  freshet::InstallCleanupHandlers();
  freshet::PosixHost host;
  int status = freshet::RunFreshet(host, command_line);
  // A signal that asked the run to end ends the process now that the run has
  // cleaned up, as it would have ended it.
  if (int signal = host.PendingSignal()) freshet::EndBySignal(signal);
  return status;
}
