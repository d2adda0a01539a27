/*
 * Starts a program or a function in a forked child, feeds off its output while watching the clock,
 * and reports how it ended. For a program, the environment, pipes and argument arrays are built
 * first, the child applies the requested settings and calls execve, and the parent loops over
 * reaping, signalling and reading until the child is gone. For a function, the child sends its
 * returned text back through a pipe. Both paths share one reading helper and a steady clock for
 * their deadlines.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace freshet {
namespace {

const char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The steady clock keeps deadlines right even if the system's date is changed during a run.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Does one read of at most 64 KiB, so callers loop. End of file or a real error clears *open and
// ends their loop; EINTR and EAGAIN leave it set for another try. A terminal's master side reports
// its end on Linux as the error EIO, which also lands here.
void Drain(int fd, std::string* into, bool* open) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into->append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    *open = false;
  }
}

// libfaketime gives each process a shared memory object and a semaphore
// named by its process id, and removes them only when the process ends
// normally: one ended by a signal leaves them in /dev/shm. Once the process
// is reaped they are nobody's.
void RemoveFakeTimeLeftovers(pid_t pid) {
  const std::string id = std::to_string(pid);
  unlink(("/dev/shm/faketime_shm_" + id).c_str());
  unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

}  // namespace

std::map<std::string, std::string> CurrentEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t equals = entry.find('=');
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; an entry without one is
    // skipped.
    if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return env;
}

bool FakeTimeAvailable() {
  return access(kFakeTimeLibrary, R_OK) == 0;
}

ProcessOutcome RunProcess(const ProcessSpec& spec) {
  std::map<std::string, std::string> env = spec.env;
  if (!spec.fake_date.empty() && FakeTimeAvailable()) {
    env["LD_PRELOAD"] = kFakeTimeLibrary;
    // With the leading @ the faked clock starts at this date and runs on, rather than standing
    // still.
    env["FAKETIME"] = "@" + spec.fake_date;
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  }
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
  // emplace leaves a TZ given by the spec in place; the test process's own only fills the gap.
  if (const char* tz = std::getenv("TZ")) env.emplace("TZ", tz);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const bool closed_pipe = spec.stdout_to == "closed-pipe";
  const bool terminal = spec.stdout_to == "terminal";
  std::string terminal_name;
  if (terminal) {
    // The terminal's master side takes the pipe's place.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
    terminal_name = ptsname(master);
    struct winsize size = {25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    close(out_pipe[0]);
    close(out_pipe[1]);
    out_pipe[0] = master;
    out_pipe[1] = -1;
  }
  if (spec.stderr_is_journal) {
    struct stat st;
    // Taken from the writing end because the child gets that same pipe as its standard error, so
    // the numbers match what it finds there. This has to come before the environment strings are
    // built.
    if (fstat(err_pipe[1], &st) == 0) {
      env["JOURNAL_STREAM"] = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                              std::to_string(static_cast<unsigned long long>(st.st_ino));
    }
  }
  // A closed pipe: nothing will ever read what the program writes, from its
  // first byte on. (Closed after the fork, it would let a program whose few
  // bytes fit the pipe write them all before the close, and end normally.)
  if (closed_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  // Everything the child needs is made here: after the fork, under an
  // address-space limit, a sanitized test process cannot allocate.
  std::vector<std::string> strings;
  for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  // Pointers are taken only once the vector is complete: a later push_back could move the strings
  // and leave them dangling.
  for (std::string& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string binary = spec.binary;
  std::vector<std::string> args = spec.args;
  argv.push_back(binary.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    if (terminal) {
      // Only a session leader without a controlling terminal can acquire one, so this precedes
      // TIOCSCTTY.
      setsid();
      int slave = open(terminal_name.c_str(), O_RDWR);
      if (slave < 0) _exit(125);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDOUT_FILENO);
    } else if (spec.stdout_to.empty() || closed_pipe) {
      dup2(out_pipe[1], STDOUT_FILENO);
    } else {
      // Opened before the chdir and umask below, so a relative path is resolved in the test's own
      // folder and the new file's mode follows the test's umask. Setup failures end the child with
      // 124 (ids and groups), 125 (standard output), 126 (folder) or 127 (execve), seen as the
      // outcome's status.
      int fd = open(spec.stdout_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(125);
      dup2(fd, STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    if (chdir(spec.cwd.c_str()) != 0) _exit(126);
    umask(static_cast<mode_t>(spec.umask));
    if (!spec.groups.empty()) {
      std::vector<gid_t> groups(spec.groups.begin(), spec.groups.end());
      if (setgroups(groups.size(), groups.data()) != 0) _exit(124);
    }
    if (spec.uid >= 0) {
      // Groups go first, then the group id, then the user id: once root is given up, the others
      // could no longer be changed. Setting real, effective and saved ids together leaves no way
      // back.
      if (setgroups(0, nullptr) != 0 || setresgid(spec.gid, spec.gid, spec.gid) != 0 ||
          setresuid(spec.uid, spec.uid, spec.uid) != 0) {
        _exit(124);
      }
    }
    if (spec.file_size_limit > 0) {
      struct rlimit limit = {static_cast<rlim_t>(spec.file_size_limit),
                             static_cast<rlim_t>(spec.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (spec.address_space_limit > 0) {
      struct rlimit limit = {static_cast<rlim_t>(spec.address_space_limit),
                             static_cast<rlim_t>(spec.address_space_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    // The signals as a shell leaves them to a program it starts.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // A blocked signal stays blocked across execve, so the mask is emptied as well as the handlers
    // reset.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a writing end, its own reads would never reach end of file.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessOutcome outcome;
  bool out_open = !closed_pipe, err_open = true;
  const int64_t start = NowMs();
  // With no signal to send, it counts as sent already.
  bool signalled = spec.signal == 0;
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    // Polls without blocking, and collects the status and resource usage of this child alone.
    pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) break;
    const int64_t elapsed = NowMs() - start;
    if (!signalled && elapsed >= spec.signal_after_ms) {
      kill(pid, spec.signal);
      signalled = true;
    }
    // The flag makes the kill happen once; the loop goes on until the child is reaped.
    if (elapsed >= spec.deadline_ms && !outcome.killed_at_deadline) {
      kill(pid, SIGKILL);
      outcome.killed_at_deadline = true;
    }
    struct pollfd fds[2];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    // A program may close both outputs and live on; the short sleep keeps this from spinning.
    if (n == 0) {
      usleep(2000);
      continue;
    }
    // The 5 ms timeout bounds how late a signal, the deadline or the child's end is noticed when
    // there is no output.
    if (poll(fds, static_cast<nfds_t>(n), 5) > 0) {
      for (int i = 0; i < n; ++i) {
        // A hang-up without data must be read too, since only that read marks the stream as ended.
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        if (fds[i].fd == out_pipe[0]) Drain(out_pipe[0], &outcome.out, &out_open);
        if (fds[i].fd == err_pipe[0]) Drain(err_pipe[0], &outcome.err, &err_open);
      }
    }
  }
  while (out_open) Drain(out_pipe[0], &outcome.out, &out_open);
  while (err_open) Drain(err_pipe[0], &outcome.err, &err_open);
  if (!closed_pipe) close(out_pipe[0]);
  close(err_pipe[0]);
  if (env.count("LD_PRELOAD") != 0) RemoveFakeTimeLeftovers(pid);
  outcome.exited = WIFEXITED(wstatus);
  outcome.status = outcome.exited ? WEXITSTATUS(wstatus) : -1;
  outcome.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  outcome.max_rss_kb = usage.ru_maxrss;
  return outcome;
}

std::string UnsanitizedProgram(const std::string& name) {
  const char* folder = std::getenv("FRESHET_UNSANITIZED_PROGRAMS");
  // The environment variable wins over the folder compiled in, even when it is set but empty.
  if (folder == nullptr) folder = FRESHET_UNSANITIZED_PROGRAMS;
  if (*folder == '\0') return "";
  return std::string(folder) + "/" + name;
}

std::string RunIsolated(const std::function<std::string()>& body, int deadline_ms) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    std::string problems = body();
    const char* at = problems.data();
    size_t left = problems.size();
    while (left > 0) {
      // A pipe may take only part of a long text, so the rest is offered again.
      ssize_t n = write(fds[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<size_t>(n);
    }
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  close(fds[1]);
  std::string message;
  bool open = true;
  const int64_t start = NowMs();
  bool hung = false;
  while (open) {
    struct pollfd pfd = {fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0) {
      Drain(fds[0], &message, &open);
    } else if (NowMs() - start > deadline_ms) {
      hung = true;
      kill(pid, SIGKILL);
      break;
    }
  }
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // Checked before the status, which would report the SIGKILL sent above as a crash with signal 9.
  if (hung) return "did not end within " + std::to_string(deadline_ms) + " ms";
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    return WIFSIGNALED(wstatus) ? "crashed with signal " + std::to_string(WTERMSIG(wstatus))
                                : "ended with status " + std::to_string(WEXITSTATUS(wstatus));
  }
  return message;
}

}  // namespace freshet
