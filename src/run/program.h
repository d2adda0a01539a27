// One run of the program: its run-wide values and the machine it runs on.
#ifndef FRESHET_RUN_PROGRAM_H_
#define FRESHET_RUN_PROGRAM_H_

#include "common/run_state.h"
#include "console/console_screen.h"
#include "dos/dos_machine.h"
#include "dos/dos_memory.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"
#include "dos/text_files.h"
#include "platform/host.h"

namespace freshet {

// The store that holds the upload entries.
constexpr int16_t kUploadStore = 1;

struct Program {
  explicit Program(Host& h)
      : host(h), machine(h), dos(machine), screen(h), memory(0), store(memory) {}

  Host& host;
  DosMachine machine;
  DosServices dos;
  ConsoleScreen screen;
  DosMemory memory;
  RecordStore store;
  RunState state;

  // The text files open now (the configuration file or the RIP header, and a
  // bulletin), which "close all files" closes.
  TextInput* input_file = nullptr;
  TextOutput* output_file = nullptr;
};

// Registers a text file as open for as long as it is in scope.
template <typename File>
class OpenTextFile {
 public:
  OpenTextFile(File*& slot, File* file) : slot_(slot) { slot_ = file; }
  ~OpenTextFile() { slot_ = nullptr; }
  OpenTextFile(const OpenTextFile&) = delete;
  OpenTextFile& operator=(const OpenTextFile&) = delete;

 private:
  File*& slot_;
};

// Closes the text files that are open; a bulletin not yet complete is
// dropped and the old one stays.
void CloseAllTextFiles(Program& program);

// The one way the program ends: closes the files, releases the store, puts
// the cursor on the bottom row and ends the run with the exit status.
[[noreturn]] void ExitProgram(Program& program, int status);

}  // namespace freshet

#endif  // FRESHET_RUN_PROGRAM_H_
