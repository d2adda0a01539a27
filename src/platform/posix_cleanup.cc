#include "platform/posix_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace freshet {
namespace {

// A temporary file: the folder it is in (kept open until the file is
// renamed or removed) and its name there.
constexpr int kMaxTempFiles = 16;
constexpr size_t kMaxTempName = 256;
int g_temp_folders[kMaxTempFiles];
char g_temp_names[kMaxTempFiles][kMaxTempName];
volatile sig_atomic_t g_temp_used[kMaxTempFiles];

// The terminal's modes before they were changed (for the screen or a raw
// key wait), while they are changed.
volatile sig_atomic_t g_termios_saved = 0;
struct termios g_saved_termios;
volatile sig_atomic_t g_screen_active = 0;

// The signal that asked the process to end; 0 while none has.
volatile sig_atomic_t g_pending_signal = 0;

const char kTerminalReset[] = "\x1b[0m\x1b[?25h";

// The first signal is noted, and the run ends along its normal path: every
// file call fails from then on, a wait ends. A second one (the normal path
// taking too long) undoes what must be undone here and ends the process. A
// SIGPIPE is never the second: it is what writing the screen to a closed
// pipe brings, which the screen's own write reports.
void OnSignal(int sig) {
  if (g_pending_signal == 0) {
    g_pending_signal = sig;
    return;
  }
  if (sig == SIGPIPE) return;
  posix_cleanup::UndoEverything();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns, and the run sees the signal.
    sigaction(sig, &action, nullptr);
  }
  // A file-size limit is a write that fails (EFBIG), as a full disk is.
  signal(SIGXFSZ, SIG_IGN);
}

void EndBySignal(int sig) {
  posix_cleanup::UndoEverything();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

namespace posix_cleanup {

int PendingSignal() {
  return g_pending_signal;
}

void ForgetPipeSignal() {
  if (g_pending_signal == SIGPIPE) g_pending_signal = 0;
}

void RememberTemporary(int folder, const std::string& name) {
  if (name.size() >= kMaxTempName) return;
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (!g_temp_used[i]) {
      g_temp_folders[i] = folder;
      std::memcpy(g_temp_names[i], name.c_str(), name.size() + 1);
      g_temp_used[i] = 1;
      return;
    }
  }
}

void ForgetTemporary(int folder, const std::string& name) {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i] && g_temp_folders[i] == folder && name == g_temp_names[i]) {
      g_temp_used[i] = 0;
    }
  }
}

void KeepTerminalModes(const struct termios& modes) {
  g_saved_termios = modes;
  g_termios_saved = 1;
}

bool TerminalModesKept() {
  return g_termios_saved != 0;
}

void RestoreTerminalModes() {
  if (g_termios_saved) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    g_termios_saved = 0;
  }
}

void ForgetTerminalModes() {
  g_termios_saved = 0;
}

void SetScreenDrawn(bool drawn) {
  g_screen_active = drawn ? 1 : 0;
}

// Async-signal-safe: only unlinkat, tcsetattr and write.
void UndoEverything() {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i]) {
      unlinkat(g_temp_folders[i], g_temp_names[i], 0);
      g_temp_used[i] = 0;
    }
  }
  RestoreTerminalModes();
  if (g_screen_active) {
    if (isatty(STDOUT_FILENO)) {
      ssize_t ignored = write(STDOUT_FILENO, kTerminalReset, sizeof(kTerminalReset) - 1);
      (void)ignored;
    }
    g_screen_active = 0;
  }
}

}  // namespace posix_cleanup
}  // namespace freshet
