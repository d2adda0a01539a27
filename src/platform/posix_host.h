// The real host: Linux (or any POSIX system), one part a concern.
#ifndef FRESHET_PLATFORM_POSIX_HOST_H_
#define FRESHET_PLATFORM_POSIX_HOST_H_

#include "platform/host.h"
#include "platform/posix_accounts.h"
#include "platform/posix_cleanup.h"
#include "platform/posix_clock.h"
#include "platform/posix_file_system.h"
#include "platform/posix_process.h"
#include "platform/posix_terminal.h"

namespace freshet {

class PosixHost {
 public:
  PosixHost() = default;
  // Whatever is left to undo (a temporary file, the terminal's modes) is
  // undone.
  ~PosixHost() { posix_cleanup::UndoEverything(); }
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Host host() { return {files_, accounts_, clock_, terminal_, environment_, errors_, signals_}; }

  PosixFileSystem& files() { return files_; }

 private:
  PosixFileSystem files_;
  PosixAccounts accounts_;
  PosixClock clock_;
  PosixTerminal terminal_{clock_};
  PosixEnvironment environment_;
  PosixErrorStream errors_;
  PosixSignals signals_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_HOST_H_
