// The real process's environment (its variables, its working directory) and
// standard error.
#ifndef FRESHET_PLATFORM_POSIX_PROCESS_H_
#define FRESHET_PLATFORM_POSIX_PROCESS_H_

#include "platform/environment.h"
#include "platform/error_stream.h"
#include "platform/signals.h"

namespace freshet {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> GetEnv(const std::string& name) override;
  HostError WorkingDirectory(std::string* path) override;
};

class PosixErrorStream : public ErrorStream {
 public:
  void WriteError(const std::string& text) override;
  HostError ErrorStreamIdentity(FileIdentity* identity) override;
};

// The signal that InstallCleanupHandlers noted (platform/posix_cleanup.h).
class PosixSignals : public Signals {
 public:
  int PendingSignal() override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_PROCESS_H_
