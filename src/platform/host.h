// The host operating system, as the program sees it: one narrow interface a
// concern, each in its own header, so that a part of the program takes only
// what it uses (the DOS machine the files, the screen the terminal and the
// clock) and a test can put a host of its own underneath any of them (one
// that fails a chosen call, one that keeps its files in memory).
//
// Host is the set of them that a whole run is given.
#ifndef FRESHET_PLATFORM_HOST_H_
#define FRESHET_PLATFORM_HOST_H_

#include "platform/accounts.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/error_stream.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace freshet {

struct Host {
  FileSystem& files;
  Accounts& accounts;
  Clock& clock;
  Terminal& terminal;
  Environment& environment;
  ErrorStream& errors;
  Signals& signals;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_H_
