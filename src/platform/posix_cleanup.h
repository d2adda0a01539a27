// What must be undone however the process ends, on a POSIX host: the
// temporary files of bulletins not yet complete, the terminal's modes and
// its colours. Kept in plain static storage so that a signal handler can
// reach it; the file calls and the terminal note here what they change.
//
// Also the signal that asked the process to end: the first one is noted and
// the run ends along its normal path (every file call fails from then on,
// a wait ends); a second one undoes everything here and ends the process.
#ifndef FRESHET_PLATFORM_POSIX_CLEANUP_H_
#define FRESHET_PLATFORM_POSIX_CLEANUP_H_

#include <termios.h>

#include <string>

namespace freshet {

// Makes every signal that would end the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE) a request to end the run
// along its normal path, and SIGXFSZ a write that fails. Process-wide: the
// program calls it once at start; tests do not.
void InstallCleanupHandlers();

// Ends the process by the signal that asked it to end, as it would have
// ended without a handler; after the run has cleaned up.
[[noreturn]] void EndBySignal(int sig);

namespace posix_cleanup {

// The signal that asked the process to end; 0 while none has.
int PendingSignal();
inline bool Interrupted() {
  return PendingSignal() != 0;
}
// A SIGPIPE that a write to a closed pipe brought is that write's failure,
// not a request to end.
void ForgetPipeSignal();

// A temporary file in folder (a descriptor, or AT_FDCWD) that a signal must
// remove, until it is renamed or removed.
void RememberTemporary(int folder, const std::string& name);
void ForgetTemporary(int folder, const std::string& name);

// The terminal's modes before the program changed them, to be restored
// however it ends. KeepTerminalModes once they are changed; RestoreTerminal
// Modes puts them back and forgets them.
void KeepTerminalModes(const struct termios& modes);
bool TerminalModesKept();
void RestoreTerminalModes();
// Forgets them without restoring (whoever changed them put them back).
void ForgetTerminalModes();
// While the screen is drawn, its colours are reset however the process ends.
void SetScreenDrawn(bool drawn);

// Removes every temporary file, restores the terminal. Async-signal-safe.
void UndoEverything();

}  // namespace posix_cleanup
}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_CLEANUP_H_
