#include "platform/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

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

// The signal that asked the process to end; 0 while none has.
volatile sig_atomic_t g_pending_signal = 0;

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
  UndoEverything();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool Interrupted() {
  return g_pending_signal != 0;
}

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

HostError LastError() {
  return HostError::FromErrno(errno);
}

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

HostFileInfo InfoOf(const struct stat& st) {
  return {S_ISDIR(st.st_mode), S_ISREG(st.st_mode), IdentityOf(st),
          static_cast<uint64_t>(st.st_size)};
}

// Letters and digits for the unguessable part of a temporary file's name.
std::string RandomText(size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> bytes(length);
  size_t got = 0;
  while (got < length) {
    ssize_t n = getrandom(bytes.data() + got, length - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No random source: the clock and the process still make a name that
      // O_EXCL keeps unique.
      unsigned long seed = static_cast<unsigned long>(time(nullptr)) ^
                           (static_cast<unsigned long>(getpid()) << 16) ^ got;
      for (; got < length; ++got) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        bytes[got] = static_cast<unsigned char>(seed >> 56);
      }
    }
  }
  std::string text;
  for (unsigned char b : bytes) text += kAlphabet[b % (sizeof(kAlphabet) - 1)];
  return text;
}

// --- Files mapped for reading. A page of a mapping that cannot be read (the
// file shrank under it, or the disk failed) raises SIGBUS; the handler puts
// zeros there instead, so the reader goes on, and notes a disk failure for
// MappingFailure.

constexpr int kMaxMappings = 16;
struct Mapping {
  volatile sig_atomic_t used;
  uintptr_t start;  // page-aligned
  size_t length;
  int fd;
  uint64_t file_offset;  // of start
  volatile sig_atomic_t read_failed;
};
Mapping g_mappings[kMaxMappings];
size_t g_page_size = 4096;

void OnBusError(int sig, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Mapping& m : g_mappings) {
    if (!m.used || address < m.start || address >= m.start + m.length) continue;
    const uintptr_t page = address & ~static_cast<uintptr_t>(g_page_size - 1);
    struct stat st;
    const uint64_t page_offset = m.file_offset + (page - m.start);
    if (fstat(m.fd, &st) != 0 || page_offset < static_cast<uint64_t>(st.st_size)) {
      m.read_failed = 1;
    }
    // Zeros from the page on; the instruction that failed reads them.
    mmap(reinterpret_cast<void*>(page), m.start + m.length - page, PROT_READ,
         MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return;
  }
  // Not a page of ours: the fault it is.
  signal(sig, SIG_DFL);
}

void InstallBusErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = static_cast<size_t>(page);
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

Mapping* MappingAt(const uint8_t* data) {
  const uintptr_t start =
      reinterpret_cast<uintptr_t>(data) & ~static_cast<uintptr_t>(g_page_size - 1);
  for (Mapping& m : g_mappings) {
    if (m.used && m.start == start) return &m;
  }
  return nullptr;
}

// The extended attribute that holds a file's access list.
const char kAccessListAttribute[] = "system.posix_acl_access";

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
  UndoEverything();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

PosixHost::PosixHost() = default;

PosixHost::~PosixHost() {
  UndoEverything();
}

HostError PosixHost::OpenForReading(const std::string& path, int* fd, HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  // A socket cannot even be opened; a FIFO would block the open.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return HostError::NotRegularFile();
  }
  int f;
  do {
    f = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return LastError();
  // What was opened is what counts: the name may lead elsewhere by now.
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(f);
    return err != 0 ? Errno(err) : HostError::NotRegularFile();
  }
  *fd = f;
  *info = InfoOf(st);
  return HostError();
}

HostError PosixHost::CreateTemporary(const std::string& directory, const std::string& stem,
                                     const std::string& suffix, std::string* path, int* fd) {
  constexpr int kAttempts = 100;
  constexpr size_t kRandomLength = 8;
  const std::string prefix = (directory == "/" ? "" : directory) + "/" + stem;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Interrupted()) return Errno(EINTR);
    std::string name = prefix + RandomText(kRandomLength) + suffix;
    int f = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return LastError();
    }
    // The lock tells a later run that this file is being written. A file
    // that such a run took for abandoned between the open and the lock (and
    // removed) is given up for another.
    struct stat by_fd, by_name;
    if (flock(f, LOCK_EX | LOCK_NB) != 0 || fstat(f, &by_fd) != 0 ||
        lstat(name.c_str(), &by_name) != 0 || IdentityOf(by_fd) != IdentityOf(by_name)) {
      close(f);
      continue;
    }
    RememberTemp(name);
    *path = name;
    *fd = f;
    return HostError();
  }
  return Errno(EEXIST);
}

HostError PosixHost::RemoveAbandoned(const std::string& path, bool* removed) {
  *removed = false;
  int f = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return errno == ENOENT ? HostError() : LastError();
  struct stat by_fd, by_name;
  HostError result;
  if (fstat(f, &by_fd) != 0) {
    result = LastError();
  } else if (!S_ISREG(by_fd.st_mode)) {
    // Not a file of ours.
  } else if (flock(f, LOCK_EX | LOCK_NB) != 0) {
    // A running process writes it.
    if (errno != EWOULDBLOCK) result = LastError();
  } else if (lstat(path.c_str(), &by_name) == 0 && IdentityOf(by_name) == IdentityOf(by_fd)) {
    if (unlink(path.c_str()) == 0) {
      *removed = true;
    } else {
      result = LastError();
    }
  }
  close(f);
  return result;
}

HostError PosixHost::CopyAttributes(const std::string& from_path, int fd) {
  if (Interrupted()) return Errno(EINTR);
  struct stat st;
  if (stat(from_path.c_str(), &st) != 0) return LastError();
  // Owner and group where the process may (root may give both, an owner
  // the group it belongs to); the new file keeps its own otherwise. Only
  // when they differ: a process that may not change owners at all (a
  // sandbox that forbids the call) never needs to.
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && now.st_gid != st.st_gid) {
      int ignored = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      (void)ignored;
    }
  }
  // The permission bits, without set-id or sticky bits.
  if (fchmod(fd, st.st_mode & 0777) != 0) return LastError();
  // The access list, where the old file has one (and the file system keeps
  // them).
  std::vector<char> list(256);
  ssize_t n;
  while ((n = getxattr(from_path.c_str(), kAccessListAttribute, list.data(), list.size())) < 0 &&
         errno == ERANGE && list.size() < (1u << 16)) {
    list.resize(list.size() * 4);
  }
  if (n > 0 && fsetxattr(fd, kAccessListAttribute, list.data(), static_cast<size_t>(n), 0) != 0 &&
      errno != ENOTSUP && errno != EPERM) {
    return LastError();
  }
  return HostError();
}

HostError PosixHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < n) {
    if (Interrupted()) return Errno(EINTR);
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

HostError PosixHost::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  if (Interrupted()) return Errno(EINTR);
  if (n == 0) return Errno(EINVAL);
  InstallBusErrorHandler();
  Mapping* slot = nullptr;
  for (Mapping& m : g_mappings) {
    if (!m.used) {
      slot = &m;
      break;
    }
  }
  if (slot == nullptr) return Errno(ENOMEM);
  const uint64_t aligned = pos & ~static_cast<uint64_t>(g_page_size - 1);
  const size_t length = n + static_cast<size_t>(pos - aligned);
  void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(aligned));
  if (p == MAP_FAILED) return LastError();
  slot->start = reinterpret_cast<uintptr_t>(p);
  slot->length = length;
  slot->fd = fd;
  slot->file_offset = aligned;
  slot->read_failed = 0;
  slot->used = 1;
  *data = static_cast<const uint8_t*>(p) + (pos - aligned);
  return HostError();
}

HostError PosixHost::MappingFailure(const uint8_t* data) {
  Mapping* m = MappingAt(data);
  return m != nullptr && m->read_failed ? Errno(EIO) : HostError();
}

void PosixHost::Unmap(const uint8_t* data) {
  Mapping* m = MappingAt(data);
  if (m == nullptr) return;
  munmap(reinterpret_cast<void*>(m->start), m->length);
  m->used = 0;
}

void PosixHost::ReleasePages(const uint8_t* data, size_t n) {
  // Whole pages only: a page that holds bytes not yet passed stays.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + g_page_size - 1) &
                          ~static_cast<uintptr_t>(g_page_size - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(data) + n) & ~static_cast<uintptr_t>(g_page_size - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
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
    if (Interrupted()) return Errno(EINTR);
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
  if (Interrupted()) return Errno(EINTR);
  if (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixHost::Close(int fd) {
  if (close(fd) != 0 && errno != EINTR) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixHost::Rename(const std::string& from, const std::string& to) {
  if (Interrupted()) return Errno(EINTR);
  if (rename(from.c_str(), to.c_str()) != 0) return HostError::FromErrno(errno);
  ForgetTemp(from);
  return HostError();
}

HostError PosixHost::Remove(const std::string& path) {
  if (unlink(path.c_str()) != 0) return HostError::FromErrno(errno);
  ForgetTemp(path);
  return HostError();
}

HostError PosixHost::SyncDirectory(const std::string& path) {
  int f = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return LastError();
  HostError result;
  if (fsync(f) != 0 && errno != EINVAL && errno != EROFS) result = LastError();
  close(f);
  return result;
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
  *info = InfoOf(st);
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

HostError PosixHost::RealPath(const std::string& path, std::string* resolved) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return LastError();
  *resolved = real;
  std::free(real);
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
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !Interrupted()) {
  }
}

int PosixHost::PendingSignal() {
  return g_pending_signal;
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

int PosixHost::TerminalColumns() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void PosixHost::BeginScreen(bool drawing) {
  if (InputIsTerminal() && tcgetattr(STDIN_FILENO, &g_saved_termios) == 0) {
    g_termios_saved = true;
    struct termios raw = g_saved_termios;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  g_screen_active = drawing ? 1 : 0;
}

void PosixHost::EndScreen() {
  if (g_termios_saved) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    g_termios_saved = false;
  }
  g_screen_active = 0;
}

HostError PosixHost::WriteOutput(const std::string& bytes) {
  // Written also after a signal: the screen is how the run ends.
  const char* in = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, in, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // A closed pipe: the SIGPIPE that came with it is this failure, not a
      // request to end.
      if (errno == EPIPE && g_pending_signal == SIGPIPE) g_pending_signal = 0;
      return LastError();
    }
    in += w;
    n -= static_cast<size_t>(w);
  }
  return HostError();
}

void PosixHost::WriteError(const std::string& text) {
  const char* in = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, in, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    in += w;
    n -= static_cast<size_t>(w);
  }
}

bool PosixHost::WaitForKey(int64_t ms) {
  if (Interrupted()) return false;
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
    if (r < 0 && (errno != EINTR || Interrupted())) return false;
    if (NowMilliseconds() >= deadline) return false;
  }
}

}  // namespace freshet
