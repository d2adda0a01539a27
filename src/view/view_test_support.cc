/*
 * Runs child programs for tests and gathers what they wrote and how they ended, beside small
 * helpers for folders, files and PATH lookup. Both runners build the child's arguments and
 * environment before the fork, then loop in the parent over reading output, checking for the
 * child's end and enforcing a deadline. One gives the child two pipes, so its outputs stay apart;
 * the other gives it a pseudo-terminal, whose modes tell when to type a key or send a signal.
 * Failed setup is thrown as runtime_error, while a child's own failure comes back in the result.
 */
#include "view/view_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace freshet {
namespace {

constexpr unsigned short kTerminalRows = 25;
constexpr unsigned short kTerminalColumns = 80;
// The pace of RunOnTerminal: with no output waiting, a pass sleeps at most this long before it
// looks at the terminal's modes and the child again.
constexpr int kPollMilliseconds = 20;

// This process's environment with the changes made, as "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    // A changed name is dropped here whether it gets a new value or not. With TERM=xterm inherited
    // and TERM changed to "dumb", the old entry goes and TERM=dumb is appended below; with no
    // value, it just stays out.
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) entries.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until exec. The
// null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folder would be made in the root.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/freshet-view-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempFolder::~TempFolder() {
  // With an error code given, a folder that can't be removed doesn't throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteTestFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since the stream is then already in a failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TestFileExists(const std::string& path) {
  struct stat info;
  // stat follows links, so a symlink that leads nowhere counts as missing.
  return stat(path.c_str(), &info) == 0;
}

// The names come in no particular order and without "." and "..". A folder that can't be opened
// throws.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds,
                         const EnvironmentChanges& environment) {
  std::vector<std::string> env_texts = ChildEnvironment(environment);
  std::vector<char*> envp = Pointers(env_texts);
  std::vector<std::string> arg_texts = argv;
  std::vector<char*> args = Pointers(arg_texts);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // A bare name is looked up on this process's PATH, not on one set in the environment changes.
    execvpe(args[0], args.data(), envp.data());
    // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, which could otherwise write its pending output twice.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int status = 0;
  bool exited = false;
  bool timed_out = false;
  // Reads until the child has ended and its pipes are drained. A grandchild
  // that keeps a pipe open (a browser's helpers) does not hold the test up.
  for (;;) {
    int wait_ms = exited ? 0 : 100;
    int ready = poll(fds, 2, wait_ms);
    bool read_any = false;
    for (int k = 0; ready > 0 && k < 2; ++k) {
      // poll skips a negative descriptor, so a pipe closed below stays in the array without being
      // read again.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<size_t>(got));
        read_any = true;
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
    if (fds[0].fd < 0 && fds[1].fd < 0 && !exited) {
      waitpid(child, &status, 0);
      exited = true;
    }
    // Tested before the waitpid below, so an exit noticed there is followed by at least one more
    // pass, which picks up what the child wrote just before it ended.
    if (exited && !read_any) break;
    if (!exited && waitpid(child, &status, WNOHANG) == child) exited = true;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      exited = true;
      timed_out = true;
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  // The flag keeps exit_code at -1 after a timeout even if the child managed to exit just before
  // the kill.
  if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

TerminalResult RunOnTerminal(const TerminalRun& run) {
  std::vector<std::string> env_texts = ChildEnvironment(run.environment);
  std::vector<char*> envp = Pointers(env_texts);
  std::vector<std::string> arg_texts = run.argv;
  std::vector<char*> args = Pointers(arg_texts);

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
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag |= ICANON | ECHO | ISIG;
  tcsetattr(slave, TCSANOW, &modes);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A new session has no controlling terminal, which lets the open that follows, made without
    // O_NOCTTY, supply one.
    setsid();
    int terminal = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
    int input = run.keyboard ? terminal : open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }

  TerminalResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  int status = 0;
  bool exited = false;
  // True from the start when there is nothing to type or send; otherwise set at the first raw mode
  // seen, so the action happens once.
  bool acted = run.key.empty() && run.signal == 0;
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, kPollMilliseconds) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        result.out.append(buffer, static_cast<size_t>(got));
        // Waiting output is taken first, so the exit test below is reached only when a poll
        // brought nothing more.
        continue;
      }
    }
    if (exited) break;  // and nothing more to read
    struct termios now;
    // Both flags were set before the fork, so finding both off means the program has changed the
    // modes for a key wait. When a key and a signal are both given, only the signal is sent.
    if (tcgetattr(slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0) {
      result.went_raw = true;
      if (!acted) {
        acted = true;
        if (run.signal != 0) {
          kill(child, run.signal);
        } else {
          ssize_t put = write(master, run.key.data(), run.key.size());
          (void)put;
        }
      }
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      exited = true;
      // Marks a timeout: both tests at the end are then skipped, leaving exit_code -1 and signal
      // 0. A child ended by SIGTERM itself gives exit_code -1 and signal SIGTERM.
      status = -1;
    }
  }
  struct termios after;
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

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string dirs = path;
  size_t start = 0;
  // For "/usr/bin::/bin", of 14 characters, start goes 0, 9, 10 and then 15, which ends the loop.
  // The empty entry at 9 is skipped, not taken as the working folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      struct stat info;
      // Links are followed, so a symlink to a program counts. The regular-file test rejects
      // folders, whose execute bit only means they can be entered.
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return "";
}

}  // namespace freshet
