#include "platform/signal_name.h"

#include <cstring>

namespace freshet {

std::string SignalName(int sig) {
  const char* name = sigabbrev_np(sig);
  if (name == nullptr) return "signal " + std::to_string(sig);
  return std::string("SIG") + name;
}

}  // namespace freshet
