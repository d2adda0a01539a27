// Standard output and standard input, and the terminal they may be.
#ifndef FRESHET_PLATFORM_TERMINAL_H_
#define FRESHET_PLATFORM_TERMINAL_H_

#include <cstdint>
#include <string>

#include "common/host_error.h"

namespace freshet {

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual bool OutputIsTerminal() = 0;
  virtual bool InputIsTerminal() = 0;
  // Rows and columns of the terminal (0 when unknown).
  virtual int TerminalRows() = 0;
  virtual int TerminalColumns() = 0;
  // Keys raw and without echo when standard input is a terminal, for as
  // long as the screen is up; `drawing` when the screen is drawn on the
  // terminal at standard output (whose colours are then reset however the
  // process ends). EndScreen restores the terminal.
  virtual void BeginScreen(bool drawing) = 0;
  virtual void EndScreen() = 0;
  // Standard output.
  virtual HostError WriteOutput(const std::string& bytes) = 0;
  // Waits up to ms for a key; true (and the key used up) when one came.
  virtual bool WaitForKey(int64_t ms) = 0;
  // Waits for as long as it takes for one key at the terminal on standard
  // input, read raw: no echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z
  // come as bytes rather than as signals. The terminal's modes are restored
  // afterwards, and also however the process ends during the wait. The first
  // byte of the key (the rest of an arrow key's bytes is used up with it), or
  // -1 when none can come: standard input is not a terminal, its input
  // ended, or a signal asked the process to end.
  virtual int ReadRawKey() = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_TERMINAL_H_
