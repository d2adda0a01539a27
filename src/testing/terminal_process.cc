/*
 * Runs a program on a pseudo-terminal and records what it draws and the state it leaves the
 * terminal in. The parent loop reads the master side, watches the terminal's modes, and sends the
 * key or signal once the program has gone raw. After the child has ended, the loop goes on until a
 * poll brings nothing more, and then the final modes are read.
 */
#include "testing/terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace freshet {
namespace {

constexpr unsigned short kTerminalRows = 25;
constexpr unsigned short kTerminalColumns = 80;
// Also bounds how long a quiet program waits between checks of its modes, its end and the
// deadline.
constexpr int kPollMilliseconds = 20;

}  // namespace

TerminalResult RunOnTerminal(const TerminalRun& run) {
  std::map<std::string, std::string> env = run.env;
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_texts = run.argv;
  std::vector<char*> args;
  for (std::string& text : arg_texts) args.push_back(text.data());
  args.push_back(nullptr);

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  std::string slave_name = ptsname(master);
  // The test keeps the terminal open too: to read its modes, and so that the
  // master reads until everything the child wrote is in.
  int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open " + slave_name);
  struct winsize size = {kTerminalRows, kTerminalColumns, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  struct termios modes;
  tcgetattr(slave, &modes);
  // Without output processing a "\n" is not turned into "\r\n", so the captured bytes are those
  // the program wrote.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Starts in line mode with echo, so that a change to raw and a missing restore can both be seen.
  modes.c_lflag |= ICANON | ECHO | ISIG;
  tcsetattr(slave, TCSANOW, &modes);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A new session has no controlling terminal, which lets the open below provide it.
    setsid();
    int terminal = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
    int input = run.keyboard ? terminal : open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    // The signals as a shell leaves them to a program it starts.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }

  TerminalResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  int status = 0;
  bool exited = false;
  // With neither key nor signal there is nothing to send.
  bool acted = run.key.empty() && run.signal == 0;
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, kPollMilliseconds) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        result.out.append(buffer, static_cast<size_t>(got));
        // Waiting output is taken before the modes or the child's end are looked at.
        continue;
      }
    }
    if (exited) break;  // and nothing more to read
    struct termios now;
    // Raw means both flags are off; turning off echo alone does not count.
    if (tcgetattr(slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0) {
      result.went_raw = true;
      if (!acted) {
        acted = true;
        // A signal takes precedence when a key is given too.
        if (run.signal != 0) {
          kill(child, run.signal);
        } else {
          ssize_t put = write(master, run.key.data(), run.key.size());
          (void)put;
        }
      }
    }
    // Does not leave the loop at once: another round picks up what the child wrote last.
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      exited = true;
      // Marks a timeout, so that neither an exit code nor the SIGKILL is put into the result.
      status = -1;
    }
  }
  struct termios after;
  // Works after the child's end because the test still holds the slave side open.
  if (tcgetattr(slave, &after) == 0) {
    result.echo = (after.c_lflag & ECHO) != 0;
    result.line_mode = (after.c_lflag & ICANON) != 0;
  }
  close(slave);
  close(master);
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace freshet
