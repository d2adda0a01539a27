// One run of the program: the machine it runs on and its run-wide values.
#ifndef FRESHET_RUN_PROGRAM_H_
#define FRESHET_RUN_PROGRAM_H_

#include "common/run_state.h"
#include "console/console_screen.h"
#include "dos/dos_machine.h"
#include "dos/dos_memory.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"
#include "platform/host.h"
#include "run/messages.h"
#include "run/standard_error.h"

namespace freshet {

// Which report a failure that no step expected reaches (memory running out):
// none is expected before the configuration file is read, the bad-format
// report while it is read, the fatal report after.
enum class FailureRegime { kNone, kConfiguration, kFatal };

struct Program {
  explicit Program(Host& h)
      : host(h), errors(h), machine(h), dos(machine), screen(h), memory(0), store(memory) {}

  Host& host;
  StandardError errors;
  DosMachine machine;
  DosServices dos;
  ConsoleScreen screen;
  DosMemory memory;
  RecordStore store;
  RunState state;
  FailureRegime regime = FailureRegime::kNone;
  // For standard error: the bulletins written so far.
  std::vector<WrittenBulletin> written;
};

}  // namespace freshet

#endif  // FRESHET_RUN_PROGRAM_H_
