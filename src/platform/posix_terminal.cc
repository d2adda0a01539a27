#include "platform/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix_cleanup.h"
#include "platform/posix_file_info.h"

namespace freshet {

using posix_cleanup::Interrupted;

bool PosixTerminal::OutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool PosixTerminal::InputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

int PosixTerminal::TerminalRows() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_row;
}

int PosixTerminal::TerminalColumns() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void PosixTerminal::BeginScreen(bool drawing) {
  struct termios saved;
  if (InputIsTerminal() && tcgetattr(STDIN_FILENO, &saved) == 0) {
    posix_cleanup::KeepTerminalModes(saved);
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  posix_cleanup::SetScreenDrawn(drawing);
}

void PosixTerminal::EndScreen() {
  posix_cleanup::RestoreTerminalModes();
  posix_cleanup::SetScreenDrawn(false);
}

HostError PosixTerminal::WriteOutput(const std::string& bytes) {
  // Written also after a signal: the screen is how the run ends.
  const char* in = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, in, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // A closed pipe: the SIGPIPE that came with it is this failure, not a
      // request to end.
      if (errno == EPIPE) posix_cleanup::ForgetPipeSignal();
      return LastError();
    }
    in += w;
    n -= static_cast<size_t>(w);
  }
  return HostError();
}

bool PosixTerminal::WaitForKey(int64_t ms) {
  if (Interrupted()) return false;
  if (!InputIsTerminal()) {
    clock_.SleepMilliseconds(ms);
    return false;
  }
  int64_t deadline = clock_.NowMilliseconds() + ms;
  for (;;) {
    int64_t left = deadline - clock_.NowMilliseconds();
    if (left < 0) left = 0;
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(left));
    if (r > 0) {
      // Use up the whole key (an arrow key sends several bytes).
      char keys[64];
      ssize_t n = read(STDIN_FILENO, keys, sizeof(keys));
      if (n > 0) return true;
      if (n == 0) {  // end of input: no key will ever come
        clock_.SleepMilliseconds(deadline - clock_.NowMilliseconds());
        return false;
      }
    }
    if (r < 0 && (errno != EINTR || Interrupted())) return false;
    if (clock_.NowMilliseconds() >= deadline) return false;
  }
}

int PosixTerminal::ReadRawKey() {
  if (Interrupted() || !InputIsTerminal()) return -1;
  struct termios before;
  if (tcgetattr(STDIN_FILENO, &before) != 0) return -1;
  // While the screen is up, its saved modes are the ones to restore when
  // the process ends.
  const bool screen_up = posix_cleanup::TerminalModesKept();
  if (!screen_up) {
    posix_cleanup::KeepTerminalModes(before);
  }
  struct termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Waited for in short rounds, so that a signal that comes just before the
  // wait starts still ends it.
  constexpr int kRoundMilliseconds = 100;
  int key = -1;
  while (!Interrupted()) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&pfd, 1, kRoundMilliseconds);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    // The whole key: an arrow key sends several bytes.
    char keys[64];
    ssize_t n = read(STDIN_FILENO, keys, sizeof(keys));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n > 0) key = static_cast<unsigned char>(keys[0]);
    break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &before);
  if (!screen_up) posix_cleanup::ForgetTerminalModes();
  return key;
}

}  // namespace freshet
