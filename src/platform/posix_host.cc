#include "platform/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/account_files.h"

namespace freshet {
namespace {

// --- What must be undone however the process ends: the terminal's modes and
// the temporary files of bulletins not yet complete. Kept in plain static
// storage so that a signal handler can reach it.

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

int AtFolder(int folder) {
  return folder == kWorkingFolder ? AT_FDCWD : folder;
}

void RememberTemp(int folder, const std::string& name) {
  if (name.size() >= kMaxTempName) return;
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (!g_temp_used[i]) {
      g_temp_folders[i] = AtFolder(folder);
      std::memcpy(g_temp_names[i], name.c_str(), name.size() + 1);
      g_temp_used[i] = 1;
      return;
    }
  }
}

void ForgetTemp(int folder, const std::string& name) {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i] && g_temp_folders[i] == AtFolder(folder) && name == g_temp_names[i]) {
      g_temp_used[i] = 0;
    }
  }
}

// Async-signal-safe: only unlinkat, tcsetattr and write.
void UndoEverything() {
  for (int i = 0; i < kMaxTempFiles; ++i) {
    if (g_temp_used[i]) {
      unlinkat(g_temp_folders[i], g_temp_names[i], 0);
      g_temp_used[i] = 0;
    }
  }
  if (g_termios_saved) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    g_termios_saved = 0;
  }
  if (g_screen_active) {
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
  HostFileInfo info;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.is_symlink = S_ISLNK(st.st_mode);
  if (S_ISFIFO(st.st_mode)) info.special = SpecialFileKind::kFifo;
  if (S_ISCHR(st.st_mode)) info.special = SpecialFileKind::kCharacterDevice;
  if (S_ISBLK(st.st_mode)) info.special = SpecialFileKind::kBlockDevice;
  if (S_ISSOCK(st.st_mode)) info.special = SpecialFileKind::kSocket;
  info.identity = IdentityOf(st);
  info.size = static_cast<uint64_t>(st.st_size);
  info.owner = st.st_uid;
  info.group = st.st_gid;
  return info;
}

// Cleared once openat2 turned out to be missing (or for a test).
bool g_openat2_available = true;

// The components of a relative path, without empty ones and ".".
std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  return parts;
}

// Whether the entry name in folder is a symlink (a component that
// O_NOFOLLOW refused).
bool IsSymlinkAt(int folder, const char* name) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// openat of path in folder without leaving it, one component at a time:
// every component is opened without following a symlink, so that a symlink
// anywhere on the way (even one that stays inside) is refused as leading out,
// and so are ".." and an absolute path, as openat2 refuses the latter. For
// kernels without openat2.
int OpenBeneathByComponents(int folder, const std::string& path, int flags, mode_t mode) {
  if (!path.empty() && path[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  std::vector<std::string> parts = PathComponents(path);
  for (const std::string& part : parts) {
    if (part == "..") {
      errno = EXDEV;
      return -1;
    }
  }
  if (parts.empty()) return openat(folder, ".", flags, mode);
  int current = folder;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = openat(current, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    if (next < 0 && (err == ELOOP || err == ENOTDIR) && IsSymlinkAt(current, parts[i].c_str())) {
      err = EXDEV;
    }
    if (current != folder) close(current);
    if (next < 0) {
      errno = err;
      return -1;
    }
    current = next;
  }
  const char* last = parts.back().c_str();
  int f = openat(current, last, flags | O_NOFOLLOW, mode);
  int err = errno;
  // O_PATH with O_NOFOLLOW opens the symlink itself rather than failing.
  struct stat st;
  if (f >= 0 && fstat(f, &st) == 0 && S_ISLNK(st.st_mode)) {
    close(f);
    f = -1;
    err = EXDEV;
  } else if (f < 0 && (err == ELOOP || err == ENOTDIR || err == ENXIO) &&
             IsSymlinkAt(current, last)) {
    err = EXDEV;
  }
  if (current != folder) close(current);
  errno = err;
  return f;
}

// openat of path in folder, never leaving it: openat2 where the kernel has
// it (a rename that races the lookup is tried again), else component by
// component.
int OpenBeneath(int folder, const std::string& path, int flags, mode_t mode = 0) {
  const std::string& at = path.empty() ? std::string(".") : path;
  if (g_openat2_available) {
    struct open_how how;
    std::memset(&how, 0, sizeof(how));
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    constexpr int kRaceRetries = 64;
    for (int attempt = 0; attempt < kRaceRetries; ++attempt) {
      long f = syscall(SYS_openat2, folder, at.c_str(), &how, sizeof(how));
      if (f >= 0) return static_cast<int>(f);
      if (errno == EAGAIN || errno == EINTR) continue;
      // Not there, or forbidden by a system-call filter.
      if (errno == ENOSYS || errno == EPERM || errno == E2BIG) break;
      return -1;
    }
    if (errno == EAGAIN || errno == EINTR) return -1;
    g_openat2_available = false;
  }
  return OpenBeneathByComponents(folder, at, flags, mode);
}

int OpenIn(int folder, const std::string& path, Reach reach, int flags, mode_t mode = 0) {
  const int at = AtFolder(folder);
  if (reach == Reach::kBeneath) return OpenBeneath(at, path, flags, mode);
  return openat(at, path.empty() ? "." : path.c_str(), flags, mode);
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

void UseOpenat2(bool use) {
  g_openat2_available = use;
}

namespace {

// A program without a dynamic loader (AT_BASE 0) is linked statically.
bool LinkedStatically() {
  return getauxval(AT_BASE) == 0;
}

struct AccountFiles {
  std::string passwd;
  std::string group;
  bool used() const { return !passwd.empty(); }
};

AccountFiles& TheAccountFiles() {
  static AccountFiles files =
      LinkedStatically() ? AccountFiles{kPasswdFile, kGroupFile} : AccountFiles{};
  return files;
}

// The whole text of a small system file.
HostError ReadSystemFile(const std::string& path, std::string* text) {
  constexpr size_t kLargest = 64 << 20;
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastError();
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      HostError err = LastError();
      close(fd);
      return err;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kLargest) {
      close(fd);
      return Errno(EFBIG);
    }
  }
  close(fd);
  return HostError();
}

}  // namespace

void UseAccountFiles(std::string passwd_file, std::string group_file) {
  TheAccountFiles() = AccountFiles{std::move(passwd_file), std::move(group_file)};
}

PosixHost::PosixHost() = default;

PosixHost::~PosixHost() {
  UndoEverything();
}

HostError PosixHost::OpenFolder(int base, const std::string& path, Reach reach, int* folder) {
  if (Interrupted()) return Errno(EINTR);
  int f;
  do {
    f = OpenIn(base, path, reach, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return LastError();
  *folder = f;
  return HostError();
}

HostError PosixHost::OpenForReading(int folder, const std::string& path, Reach reach, int* fd,
                                    HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  // First only the name (O_PATH opens no device and waits for no FIFO), so
  // that anything but a regular file is refused before it is opened; then
  // the file itself, which must be the one that was looked at.
  int place = OpenIn(folder, path, reach, O_PATH | O_CLOEXEC);
  if (place < 0) return LastError();
  struct stat looked, opened;
  if (fstat(place, &looked) != 0) {
    HostError err = LastError();
    close(place);
    return err;
  }
  close(place);
  if (S_ISDIR(looked.st_mode)) return HostError::IsADirectory();
  if (!S_ISREG(looked.st_mode)) return HostError::NotRegularFile();
  int f;
  do {
    f = OpenIn(folder, path, reach, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return errno == ENXIO ? HostError::NotRegularFile() : LastError();
  // What was opened is what counts: the name may lead elsewhere by now.
  if (fstat(f, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    int err = S_ISDIR(opened.st_mode) ? EISDIR : 0;
    close(f);
    return err != 0 ? Errno(err) : HostError::NotRegularFile();
  }
  *fd = f;
  *info = InfoOf(opened);
  return HostError();
}

HostError PosixHost::OpenDeviceForWriting(int folder, const std::string& path, int* fd) {
  if (Interrupted()) return Errno(EINTR);
  // O_NONBLOCK so that the open never waits for a FIFO's reader; no O_CREAT
  // and no O_TRUNC, so that a regular file put there in the meantime is
  // left as it is.
  int f;
  do {
    f = OpenIn(folder, path, Reach::kAnywhere, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return LastError();
  struct stat st;
  HostError err;
  int flags = fcntl(f, F_GETFL);
  if (fstat(f, &st) != 0) {
    err = LastError();
  } else if (S_ISDIR(st.st_mode)) {
    err = HostError::IsADirectory();
  } else if (S_ISREG(st.st_mode)) {
    err = Errno(EEXIST);
  } else if (flags < 0 || fcntl(f, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Once open, a write waits for a full FIFO's reader, as any writer's does.
    err = LastError();
  }
  if (!err.ok()) {
    close(f);
    return err;
  }
  *fd = f;
  return HostError();
}

HostError PosixHost::GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                  HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  struct stat st;
  if (fstatat(AtFolder(folder), name.c_str(), &st, follow_link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError();
  }
  *info = InfoOf(st);
  return HostError();
}

HostError PosixHost::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  entries->clear();
  if (Interrupted()) return Errno(EINTR);
  int f = openat(AtFolder(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return LastError();
  DIR* dir = fdopendir(f);
  if (dir == nullptr) {
    HostError err = LastError();
    close(f);
    return err;
  }
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    HostDirEntry entry;
    entry.name = e->d_name;
    if (e->d_type == DT_DIR) {
      entry.is_directory = true;
    } else if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      entry.is_directory = fstatat(AtFolder(folder), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(st.st_mode);
    }
    entries->push_back(std::move(entry));
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  return HostError::FromErrno(err);
}

HostError PosixHost::CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                                     std::string* name, int* fd) {
  constexpr int kAttempts = 100;
  const int at = AtFolder(folder);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Interrupted()) return Errno(EINTR);
    std::string candidate = stem + RandomText(kTemporaryRandomLength) + suffix;
    int f =
        openat(at, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return LastError();
    }
    // The lock tells a later run that this file is being written. A file
    // that such a run took for abandoned between the open and the lock (and
    // removed) is given up for another.
    struct stat by_fd, by_name;
    if (flock(f, LOCK_EX | LOCK_NB) != 0 || fstat(f, &by_fd) != 0 ||
        fstatat(at, candidate.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(by_fd) != IdentityOf(by_name)) {
      close(f);
      continue;
    }
    RememberTemp(folder, candidate);
    *name = candidate;
    *fd = f;
    return HostError();
  }
  return Errno(EEXIST);
}

HostError PosixHost::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
  *removed = false;
  if (Interrupted()) return Errno(EINTR);
  const int at = AtFolder(folder);
  int f = openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return errno == ENOENT || errno == ELOOP ? HostError() : LastError();
  struct stat by_fd, by_name;
  HostError result;
  if (fstat(f, &by_fd) != 0) {
    result = LastError();
  } else if (!S_ISREG(by_fd.st_mode)) {
    // Not a file of ours.
  } else if (flock(f, LOCK_EX | LOCK_NB) != 0) {
    // A running process writes it.
    if (errno != EWOULDBLOCK) result = LastError();
  } else if (fstatat(at, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
             IdentityOf(by_name) == IdentityOf(by_fd)) {
    if (unlinkat(at, name.c_str(), 0) == 0) {
      *removed = true;
    } else {
      result = LastError();
    }
  }
  close(f);
  return result;
}

HostError PosixHost::CopyAttributes(int folder, const std::string& name, int fd,
                                    AttributeCopy* copy) {
  *copy = AttributeCopy();
  if (Interrupted()) return Errno(EINTR);
  const int at = AtFolder(folder);
  struct stat st;
  if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  // Only a regular file gives its attributes: a symlink's are not its
  // target's, and the target is not the file being replaced.
  if (!S_ISREG(st.st_mode)) return HostError();
  copy->owner = st.st_uid;
  copy->group = st.st_gid;
  // Owner and group where the process may (root may give both, an owner
  // the group it belongs to); the new file keeps its own otherwise. Only
  // when they differ: a process that may not change owners at all (a
  // sandbox that forbids the call) never needs to.
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      copy->why = LastError();
      if (now.st_gid != st.st_gid && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        copy->why = LastError();
      }
    }
    if (fstat(fd, &now) == 0) {
      copy->owner_kept = now.st_uid == st.st_uid;
      copy->group_kept = now.st_gid == st.st_gid;
    }
  }
  // The permission bits, without set-id or sticky bits.
  if (fchmod(fd, st.st_mode & 0777) != 0) return LastError();
  // The access list, where the old file has one (and the file system keeps
  // them): read by the name in the folder that was opened, without
  // following a link.
  std::string path = name;
  if (at != AT_FDCWD) path = "/proc/self/fd/" + std::to_string(at) + "/" + name;
  std::vector<char> list(256);
  ssize_t n;
  while ((n = lgetxattr(path.c_str(), kAccessListAttribute, list.data(), list.size())) < 0 &&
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

HostError PosixHost::Rename(int folder, const std::string& from, const std::string& to) {
  if (Interrupted()) return Errno(EINTR);
  const int at = AtFolder(folder);
  if (renameat(at, from.c_str(), at, to.c_str()) != 0) return HostError::FromErrno(errno);
  ForgetTemp(folder, from);
  return HostError();
}

HostError PosixHost::Remove(int folder, const std::string& name) {
  if (unlinkat(AtFolder(folder), name.c_str(), 0) != 0) return HostError::FromErrno(errno);
  ForgetTemp(folder, name);
  return HostError();
}

HostError PosixHost::SyncFolder(int folder) {
  if (Interrupted()) return Errno(EINTR);
  if (fsync(AtFolder(folder)) != 0 && errno != EINVAL && errno != EROFS) return LastError();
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

ProcessIdentity PosixHost::Identity() {
  ProcessIdentity id;
  id.uid = getuid();
  id.gid = getgid();
  id.euid = geteuid();
  id.egid = getegid();
  id.secure = getauxval(AT_SECURE) != 0;
  struct __user_cap_header_struct header;
  std::memset(&header, 0, sizeof(header));
  header.version = _LINUX_CAPABILITY_VERSION_3;
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  std::memset(data, 0, sizeof(data));
  if (syscall(SYS_capget, &header, data) == 0) {
    for (const auto& word : data) id.capable = id.capable || word.effective != 0;
  } else {
    id.capable = id.euid == 0;
  }
  return id;
}

namespace {

// A passwd lookup's buffer: as large as the system suggests, larger when
// that does not do.
template <typename Lookup>
HostError LookUpAccount(Lookup lookup, Account* account) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    int err = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0) return Errno(err);
    if (found == nullptr) return Errno(ENOENT);
    account->name = found->pw_name;
    account->uid = found->pw_uid;
    account->gid = found->pw_gid;
    return HostError();
  }
}

// The same in the passwd file that TheAccountFiles names.
template <typename Find>
HostError LookUpInPasswdFile(Find find, Account* account) {
  std::string passwd;
  HostError err = ReadSystemFile(TheAccountFiles().passwd, &passwd);
  if (!err.ok()) return err;
  std::optional<Account> found = find(passwd);
  if (!found) return Errno(ENOENT);
  *account = *found;
  return HostError();
}

}  // namespace

HostError PosixHost::FindAccount(const std::string& name, Account* account) {
  if (TheAccountFiles().used()) {
    return LookUpInPasswdFile(
        [&](std::string_view passwd) { return FindAccountByName(passwd, name); }, account);
  }
  return LookUpAccount(
      [&](struct passwd* entry, char* buffer, size_t size, struct passwd** found) {
        return getpwnam_r(name.c_str(), entry, buffer, size, found);
      },
      account);
}

HostError PosixHost::AccountOfUser(uint32_t uid, Account* account) {
  if (TheAccountFiles().used()) {
    return LookUpInPasswdFile(
        [&](std::string_view passwd) { return FindAccountByUid(passwd, uid); }, account);
  }
  return LookUpAccount(
      [&](struct passwd* entry, char* buffer, size_t size, struct passwd** found) {
        return getpwuid_r(uid, entry, buffer, size, found);
      },
      account);
}

HostError PosixHost::BecomeAccount(const Account& account) {
  // The groups first, while the process still may set them; then the group,
  // then the user, each real, effective and saved, so that none of the old
  // rights is left to take back.
  if (!account.name.empty() && TheAccountFiles().used()) {
    std::string group;
    HostError err = ReadSystemFile(TheAccountFiles().group, &group);
    if (!err.ok()) return err;
    const std::vector<uint32_t> ids = GroupsOfAccount(group, account);
    const std::vector<gid_t> groups(ids.begin(), ids.end());
    if (setgroups(groups.size(), groups.data()) != 0) return LastError();
  } else if (!account.name.empty()) {
    if (initgroups(account.name.c_str(), account.gid) != 0) return LastError();
  } else {
    gid_t only = account.gid;
    if (setgroups(1, &only) != 0) return LastError();
  }
  if (setresgid(account.gid, account.gid, account.gid) != 0) return LastError();
  if (setresuid(account.uid, account.uid, account.uid) != 0) return LastError();
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) {
    return LastError();
  }
  if (ruid != account.uid || euid != account.uid || suid != account.uid || rgid != account.gid ||
      egid != account.gid || sgid != account.gid) {
    return Errno(EPERM);
  }
  // For good: a process that gave up root cannot take it back.
  if (account.uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return Errno(EPERM);
  return HostError();
}

CivilDate PosixHost::Today() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalTime PosixHost::Now() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec > 59 ? 59 : local.tm_sec,
          static_cast<int>(local.tm_gmtoff / 60)};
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
    g_termios_saved = 1;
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
    g_termios_saved = 0;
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

HostError PosixHost::ErrorStreamIdentity(FileIdentity* identity) {
  struct stat st;
  if (fstat(STDERR_FILENO, &st) != 0) return LastError();
  *identity = IdentityOf(st);
  return HostError();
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

int PosixHost::ReadRawKey() {
  if (Interrupted() || !InputIsTerminal()) return -1;
  struct termios before;
  if (tcgetattr(STDIN_FILENO, &before) != 0) return -1;
  // While the screen is up, its saved modes are the ones to restore when
  // the process ends.
  const bool screen_up = g_termios_saved != 0;
  if (!screen_up) {
    g_saved_termios = before;
    g_termios_saved = 1;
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
  if (!screen_up) g_termios_saved = 0;
  return key;
}

}  // namespace freshet
