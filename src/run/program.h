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
#include "run/output_files.h"
#include "run/standard_error.h"
#include "run/web_output.h"

namespace freshet {

struct Program {
  // With check set, the run writes nothing: the bulletins are made to be
  // measured, and neither they nor the screen are written out.
  // walk_rule, when given, is the rule that the run's account adds to every
  // walk of its machine (platform/walk_rules.h).
  Program(const Host& h, bool screen_shown, bool check_only, WebOutput web_output,
          WalkObserver* walk_rule = nullptr)
      : host(h),
        check(check_only),
        web(std::move(web_output)),
        errors(h.errors, h.environment),
        machine(h.files, h.environment, walk_rule),
        dos(machine),
        screen(h.terminal, h.clock, h.environment, screen_shown && !check_only),
        memory(0),
        store(memory) {}

  const Host host;
  const bool check;
  // The web page and the feed, when asked for.
  WebOutput web;
  StandardError errors;
  DosMachine machine;
  DosServices dos;
  ConsoleScreen screen;
  DosMemory memory;
  RecordStore store;
  RunState state;
  // For standard error: the bulletins written so far (or, in a check, that
  // would be written), then the web page and the feed; and, of a run that
  // failed, the outputs it left as they were.
  std::vector<WrittenBulletin> written;
  std::vector<std::string> left;
  // The bulletins as the host has them, found before the first is written.
  OutputFiles outputs;
  // In a check, what it found of each output it got to, in the run's order.
  std::vector<CheckedOutput> checked;
  // What every failure line says besides its problem: whom the run runs
  // as, and whether drive C: is the host's root.
  FailureContext failure_context;
  // The run has started: its account is taken, its screen begun.
  bool started = false;
  // What the sysop is warned of, in the order it came up: on standard error,
  // or in a check's report.
  std::vector<std::string> warnings;
  void Warn(const std::string& text) {
    warnings.push_back(text);
    if (!check) errors.Write(Priority::kWarning, WarningLine(text));
  }
};

}  // namespace freshet

#endif  // FRESHET_RUN_PROGRAM_H_
