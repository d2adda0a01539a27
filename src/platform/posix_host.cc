#include "platform/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace freshet {
namespace {

// --- What must be undone however the process ends: the terminal's modes and
// the temporary files of bulletins not yet complete. Kept in plain static
// storage so that a signal handler can reach it.

constexpr int kMaxTempFiles = 8;
constexpr size_t kMaxTempPath = 4096;
char g_temp_paths[kMaxTempFiles][kMaxTempPath];
volatile sig_atomic_t g_temp_used[kMaxTempFiles];

bool g_termios_saved = false;
struct termios g_saved_termios;
volatile sig_atomic_t g_screen_active = 0;

const char kTerminalReset[] = "\x1b[0m\x1b[?25h";

void RememberTemp(const std::string& path) {
  if (path.size() >= kMaxTempPath) return;
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (!g_temp_used[i]) {
      std::memcpy(g_temp_paths[i], path.c_str(), path.size() + 1);
      g_temp_used[i] = 1;
      return;
    }
  }
}

void ForgetTemp(const std::string& path) {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i] && path == g_temp_paths[i]) g_temp_used[i] = 0;
  }
}

// Async-signal-safe: only unlink, tcsetattr and write.
void UndoEverything() {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i]) {
      unlink(g_temp_paths[i]);
      g_temp_used[i] = 0;
    }
  }
  if (g_screen_active) {
    if (g_termios_saved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    if (isatty(STDOUT_FILENO)) {
      ssize_t ignored = write(STDOUT_FILENO, kTerminalReset, sizeof(kTerminalReset) - 1);
      (void)ignored;
    }
    g_screen_active = 0;
  }
}

void OnSignal(int sig) {
  UndoEverything();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

PosixHost::PosixHost() = default;

PosixHost::~PosixHost() {
  UndoEverything();
}

HostError PosixHost::OpenForReading(const std::string& path, int* fd) {
  int f;
  do {
    f = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return HostError::FromErrno(errno);
  *fd = f;
  return HostError();
}

HostError PosixHost::CreateNew(const std::string& path, int* fd) {
  int f;
  do {
    f = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return HostError::FromErrno(errno);
  RememberTemp(path);
  *fd = f;
  return HostError();
}

HostError PosixHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t r = pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return HostError::FromErrno(errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return HostError();
}

HostError PosixHost::SeekEnd(int fd, uint64_t* size) {
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) return HostError::FromErrno(errno);
  *size = static_cast<uint64_t>(end);
  return HostError();
}

HostError PosixHost::Write(int fd, const void* data, size_t n) {
  const char* in = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, in, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return HostError::FromErrno(errno);
    }
    if (w == 0) return HostError::FromErrno(ENOSPC);
    in += w;
    n -= static_cast<size_t>(w);
  }
  return HostError();
}

HostError PosixHost::Sync(int fd) {
  if (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixHost::Close(int fd) {
  if (close(fd) != 0 && errno != EINTR) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixHost::Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return HostError::FromErrno(errno);
  ForgetTemp(from);
  return HostError();
}

HostError PosixHost::Remove(const std::string& path) {
  if (unlink(path.c_str()) != 0) return HostError::FromErrno(errno);
  ForgetTemp(path);
  return HostError();
}

HostError PosixHost::ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) {
  entries->clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return HostError::FromErrno(errno);
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    HostDirEntry entry;
    entry.name = e->d_name;
    if (e->d_type == DT_DIR) {
      entry.is_directory = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      std::string full = path + "/" + entry.name;
      entry.is_directory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries->push_back(std::move(entry));
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  return HostError::FromErrno(err);
}

HostError PosixHost::GetFileInfo(const std::string& path, HostFileInfo* info) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return HostError::FromErrno(errno);
  info->is_directory = S_ISDIR(st.st_mode);
  info->is_regular = S_ISREG(st.st_mode);
  return HostError();
}

HostError PosixHost::WorkingDirectory(std::string* path) {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return HostError::FromErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
  *path = buffer.c_str();
  return HostError();
}

std::optional<std::string> PosixHost::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

CivilDate PosixHost::Today() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int64_t PosixHost::NowMilliseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PosixHost::SleepMilliseconds(int64_t ms) {
  if (ms <= 0) return;
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (ms % 1000) * 1000000;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool PosixHost::OutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool PosixHost::InputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

int PosixHost::TerminalRows() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_row;
}

bool PosixHost::TerminalHasColour() {
  if (std::getenv("NO_COLOR") != nullptr) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

void PosixHost::BeginScreen() {
  if (InputIsTerminal() && tcgetattr(STDIN_FILENO, &g_saved_termios) == 0) {
    g_termios_saved = true;
    struct termios raw = g_saved_termios;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  g_screen_active = 1;
}

void PosixHost::EndScreen() {
  if (g_termios_saved) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    g_termios_saved = false;
  }
  g_screen_active = 0;
}

void PosixHost::WriteOutput(const std::string& bytes) {
  HostError ignored = Write(STDOUT_FILENO, bytes.data(), bytes.size());
  (void)ignored;
}

bool PosixHost::WaitForKey(int64_t ms) {
  if (!InputIsTerminal()) {
    SleepMilliseconds(ms);
    return false;
  }
  int64_t deadline = NowMilliseconds() + ms;
  for (;;) {
    int64_t left = deadline - NowMilliseconds();
    if (left < 0) left = 0;
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(left));
    if (r > 0) {
      // Use up the whole key (an arrow key sends several bytes).
      char keys[64];
      ssize_t n = read(STDIN_FILENO, keys, sizeof(keys));
      if (n > 0) return true;
      if (n == 0) {  // end of input: no key will ever come
        SleepMilliseconds(deadline - NowMilliseconds());
        return false;
      }
    }
    if (r < 0 && errno != EINTR) return false;
    if (NowMilliseconds() >= deadline) return false;
  }
}

}  // namespace freshet
