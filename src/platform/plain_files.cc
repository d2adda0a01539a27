#include "platform/plain_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr char kTemporarySuffix[] = ".tmp-XXXXXX";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;
// Bytes of one key that are used up together (an arrow or function key).
constexpr size_t kKeyBytes = 64;
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

// What stat found: a regular file fits the limit, a folder reads as EISDIR,
// anything else is refused by its kind.
PlainFileRead Judge(const struct stat& info, size_t max_bytes) {
  PlainFileRead result;
  result.kind = KindOf(info.st_mode);
  if (result.kind == FileKind::kDirectory) result.error = EISDIR;
  if (result.kind == FileKind::kRegular && static_cast<uint64_t>(info.st_size) > max_bytes) {
    result.too_large = true;
  }
  return result;
}

int CloseKeepingError(int fd, int error) {
  if (close(fd) != 0 && error == 0 && errno != EINTR) return errno;
  return error;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// --- What must be undone however the process ends: the terminal's modes
// during a raw key wait, and the temporary file of an output not yet
// complete. In plain static storage, where a signal handler can reach it.
constexpr size_t kMaxTemporaryPath = 4096;
struct termios g_saved_modes;
volatile sig_atomic_t g_modes_changed = 0;
char g_temporary_path[kMaxTemporaryPath];
volatile sig_atomic_t g_temporary_active = 0;

// Async-signal-safe: only tcsetattr, unlink, signal and raise.
void UndoAndDie(int sig) {
  if (g_modes_changed) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  if (g_temporary_active) unlink(g_temporary_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = UndoAndDie;
  sigemptyset(&action.sa_mask);
  for (int sig : kTerminatingSignals) sigaction(sig, &action, nullptr);
}

void RememberTemporary(const std::string& path) {
  if (path.size() >= kMaxTemporaryPath) return;
  InstallSignalHandlers();
  g_temporary_active = 0;
  std::memcpy(g_temporary_path, path.c_str(), path.size() + 1);
  g_temporary_active = 1;
}

void ForgetTemporary() {
  g_temporary_active = 0;
}

}  // namespace

std::string ErrorText(int error_number) {
  return std::strerror(error_number);
}

PlainFileRead ReadPlainFile(const std::string& path, size_t max_bytes, std::string* bytes) {
  bytes->clear();
  // Looked at before it is opened, so a FIFO, device or socket is not opened
  // at all; then looked at again through the descriptor, in case the path
  // was changed in between (the open does not block on a FIFO put there).
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PlainFileRead{.error = errno};
  PlainFileRead result = Judge(info, max_bytes);
  if (!result.ok()) return result;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PlainFileRead{.error = errno};
  if (fstat(fd, &info) != 0) return PlainFileRead{.error = CloseKeepingError(fd, errno)};
  result = Judge(info, max_bytes);
  if (!result.ok()) {
    close(fd);
    return result;
  }
  bytes->reserve(static_cast<size_t>(info.st_size));
  char buffer[kReadChunk];
  int error = 0;
  for (;;) {
    // One byte past the limit is enough to tell a file that has grown.
    size_t room = max_bytes + 1 - bytes->size();
    ssize_t got = read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<size_t>(got));
    if (bytes->size() > max_bytes) {
      result.too_large = true;
      break;
    }
  }
  result.error = CloseKeepingError(fd, error);
  if (!result.ok()) {
    bytes->clear();
    bytes->shrink_to_fit();
  }
  return result;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

PlainReplacingFile::~PlainReplacingFile() {
  Abandon();
}

void PlainReplacingFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    ForgetTemporary();
  }
  temporary_.clear();
}

int PlainReplacingFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  struct stat existing;
  bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a FIFO cannot be replaced: the bytes go into it.
    int fd;
    do {
      fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    fd_ = fd;
    return 0;
  }
  std::string pattern = path + kTemporarySuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  temporary_ = name.data();
  RememberTemporary(temporary_);
  // mkostemp makes the file private; the output keeps the mode of the file
  // it replaces, or gets the mode of any new file.
  mode_t mode;
  if (exists) {
    mode = existing.st_mode & kPermissionBits;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = kNewFileMode & ~mask;
  }
  if (fchmod(fd_, mode) != 0) {
    int error = errno;
    Abandon();
    return error;
  }
  return 0;
}

int PlainReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  int error = WriteAll(fd_, bytes);
  if (error != 0) Abandon();
  return error;
}

int PlainReplacingFile::Commit() {
  if (fd_ < 0) return EBADF;
  int error = 0;
  if (!temporary_.empty() && fsync(fd_) != 0) error = errno;
  error = CloseKeepingError(fd_, error);
  fd_ = -1;
  if (error == 0 && !temporary_.empty()) {
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
      error = errno;
    } else {
      temporary_.clear();
      ForgetTemporary();
      // The rename is durable once the folder is; the file is in its place
      // either way, so a folder that cannot be synced is no failure.
      int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0) {
        fsync(folder);
        close(folder);
      }
    }
  }
  if (error != 0) Abandon();
  return error;
}

int WriteFileReplacing(const std::string& path, std::string_view bytes) {
  PlainReplacingFile file;
  int error = file.Open(path);
  if (error == 0) error = file.Write(bytes);
  if (error == 0) error = file.Commit();
  return error;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int CheckPath(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? 0 : errno;
}

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return errno;
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names->emplace_back(entry->d_name);
    }
    errno = 0;
  }
  int error = errno;
  closedir(dir);
  return error;
}

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

int WaitForRawKey() {
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  InstallSignalHandlers();
  g_saved_modes = saved;
  g_modes_changed = 1;
  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char keys[kKeyBytes];
  ssize_t got;
  do {
    got = read(STDIN_FILENO, keys, sizeof keys);
  } while (got < 0 && errno == EINTR);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  g_modes_changed = 0;
  return got > 0 ? static_cast<unsigned char>(keys[0]) : -1;
}

}  // namespace freshet
