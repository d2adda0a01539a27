#include "view/view_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr char kTemporarySuffix[] = ".tmp-XXXXXX";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Reason(errno);
    return false;
  }
  char buffer[kReadChunk];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = Reason(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool WriteAll(int fd, std::string_view bytes, std::string* error) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      *error = Reason(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error) {
  struct stat existing;
  bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or pipe (/dev/stdout, a FIFO) cannot be replaced: write into it.
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      *error = Reason(errno);
      return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    if (close(fd) != 0 && ok) {
      *error = Reason(errno);
      ok = false;
    }
    return ok;
  }
  std::string pattern = path + kTemporarySuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = Reason(errno);
    return false;
  }
  std::string temporary(name.data());
  // mkstemp makes the file private; the output keeps the mode of the file it
  // replaces, or gets the mode of any new file.
  mode_t mode = existing.st_mode & 07777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = kNewFileMode & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (!ok) *error = Reason(errno);
  if (ok) ok = WriteAll(fd, bytes, error);
  if (ok && fsync(fd) != 0) {
    *error = Reason(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    *error = Reason(errno);
    ok = false;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    *error = Reason(errno);
    ok = false;
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string BaseName(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  size_t start = path.find_last_of('/', end);
  start = start == std::string::npos ? 0 : start + 1;
  return path.substr(start, end + 1 - start);
}

}  // namespace freshet
