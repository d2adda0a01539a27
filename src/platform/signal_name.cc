/*
 * Turns signal numbers into printable text; sigabbrev_np gives the name without "SIG", so
 * SignalName adds it.
 */
#include "platform/signal_name.h"

#include <signal.h>

#include <cstring>

namespace freshet {

std::string SignalName(int sig) {
  const char* name = sigabbrev_np(sig);
  if (name == nullptr) return "signal " + std::to_string(sig);
  return std::string("SIG") + name;
}

int ClosedPipeSignal() {
  return SIGPIPE;
}

}  // namespace freshet
