#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix_cleanup.h"
#include "platform/posix_file_info.h"

namespace freshet {
namespace {

using posix_cleanup::Interrupted;

int AtFolder(int folder) {
  return folder == kWorkingFolder ? AT_FDCWD : folder;
}

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

// A name for the calls that take one: "" is the folder itself.
const char* NameIn(const std::string& name) {
  return name.empty() ? "." : name.c_str();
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

// The extended attribute that holds a file's access list.
const char kAccessListAttribute[] = "system.posix_acl_access";

// The entries of the open folder fd (which is closed), without "." and "..".
HostError ListOpenFolder(int fd, std::vector<HostDirEntry>* entries) {
  entries->clear();
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    HostError err = LastError();
    close(fd);
    return err;
  }
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    HostDirEntry entry;
    entry.name = e->d_name;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.is_directory = S_ISDIR(st.st_mode);
        entry.is_symlink = S_ISLNK(st.st_mode);
      }
    } else {
      entry.is_directory = e->d_type == DT_DIR;
      entry.is_symlink = e->d_type == DT_LNK;
    }
    entries->push_back(std::move(entry));
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  return HostError::FromErrno(err);
}

}  // namespace

HostError PosixFileSystem::OpenFolder(int base, const std::string& path, int* folder) {
  if (Interrupted()) return Errno(EINTR);
  int f;
  do {
    f = openat(AtFolder(base), NameIn(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return LastError();
  *folder = f;
  return HostError();
}

HostError PosixFileSystem::OpenEntry(int folder, const std::string& name, int* fd,
                                     HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  // O_PATH opens no device, waits for no FIFO and needs no right on the
  // entry itself; O_NOFOLLOW opens a symlink as the symlink.
  int f;
  do {
    f = openat(AtFolder(folder), NameIn(name), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (f < 0 && errno == EINTR && !Interrupted());
  if (f < 0) return LastError();
  struct stat st;
  if (fstat(f, &st) != 0) {
    HostError err = LastError();
    close(f);
    return err;
  }
  *fd = f;
  *info = InfoOf(st);
  return HostError();
}

HostError PosixFileSystem::ReadLink(int folder, const std::string& name, std::string* text) {
  if (Interrupted()) return Errno(EINTR);
  // "" reads the symlink that folder is itself (opened with O_PATH).
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlinkat(AtFolder(folder), name.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR && !Interrupted()) continue;
      return LastError();
    }
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      *text = std::move(buffer);
      return HostError();
    }
    // Cut short: a longer buffer, up to the longest text the host keeps.
    if (buffer.size() >= (1u << 16)) return Errno(ENAMETOOLONG);
    buffer.resize(buffer.size() * 4);
  }
}

HostError PosixFileSystem::OpenForReading(int folder, const std::string& name, int* fd,
                                          HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  const int at = AtFolder(folder);
  // First only the name (O_PATH opens no device and waits for no FIFO), so
  // that anything but a regular file is refused before it is opened; then
  // the file itself, which must be a regular file too.
  int place = openat(at, NameIn(name), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (place < 0) return LastError();
  struct stat looked, opened;
  if (fstat(place, &looked) != 0) {
    HostError err = LastError();
    close(place);
    return err;
  }
  close(place);
  if (S_ISLNK(looked.st_mode)) return Errno(ELOOP);
  if (S_ISDIR(looked.st_mode)) return HostError::IsADirectory();
  if (!S_ISREG(looked.st_mode)) return HostError::NotRegularFile();
  int f;
  do {
    f = openat(at, NameIn(name), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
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

HostError PosixFileSystem::OpenDeviceForWriting(int folder, const std::string& name, int* fd) {
  if (Interrupted()) return Errno(EINTR);
  // O_NONBLOCK so that the open never waits for a FIFO's reader; no O_CREAT
  // and no O_TRUNC, so that a regular file put there in the meantime is
  // left as it is.
  int f;
  do {
    f = openat(AtFolder(folder), NameIn(name), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

HostError PosixFileSystem::GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                        HostFileInfo* info) {
  if (Interrupted()) return Errno(EINTR);
  struct stat st;
  // "" is the entry open at folder itself (a symlink opened with OpenEntry).
  int flags = (follow_link ? 0 : AT_SYMLINK_NOFOLLOW) | (name.empty() ? AT_EMPTY_PATH : 0);
  if (fstatat(AtFolder(folder), name.c_str(), &st, flags) != 0) return LastError();
  *info = InfoOf(st);
  return HostError();
}

HostError PosixFileSystem::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  entries->clear();
  if (Interrupted()) return Errno(EINTR);
  int f = openat(AtFolder(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return LastError();
  return ListOpenFolder(f, entries);
}

HostError PosixFileSystem::CreateTemporary(int folder, const std::string& stem,
                                           const std::string& suffix, std::string* name, int* fd) {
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
    posix_cleanup::RememberTemporary(AtFolder(folder), candidate);
    *name = candidate;
    *fd = f;
    return HostError();
  }
  return Errno(EEXIST);
}

HostError PosixFileSystem::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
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

HostError PosixFileSystem::CopyAttributes(int folder, const std::string& name, int fd,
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

HostError PosixFileSystem::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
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

HostError PosixFileSystem::SeekEnd(int fd, uint64_t* size) {
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) return HostError::FromErrno(errno);
  *size = static_cast<uint64_t>(end);
  return HostError();
}

HostError PosixFileSystem::Write(int fd, const void* data, size_t n) {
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

HostError PosixFileSystem::Sync(int fd, SyncKind kind) {
  if (Interrupted()) return Errno(EINTR);
  // fdatasync need not write the inode's mode or owner: only fsync makes an
  // attribute changed since the file was made as durable as its bytes.
  const int result = kind == SyncKind::kData ? fdatasync(fd) : fsync(fd);
  if (result != 0 && errno != EINVAL && errno != EROFS) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixFileSystem::Close(int fd) {
  if (close(fd) != 0 && errno != EINTR) return HostError::FromErrno(errno);
  return HostError();
}

HostError PosixFileSystem::Rename(int folder, const std::string& from, const std::string& to) {
  if (Interrupted()) return Errno(EINTR);
  const int at = AtFolder(folder);
  if (renameat(at, from.c_str(), at, to.c_str()) != 0) return HostError::FromErrno(errno);
  posix_cleanup::ForgetTemporary(AtFolder(folder), from);
  return HostError();
}

HostError PosixFileSystem::Remove(int folder, const std::string& name) {
  if (unlinkat(AtFolder(folder), name.c_str(), 0) != 0) return HostError::FromErrno(errno);
  posix_cleanup::ForgetTemporary(AtFolder(folder), name);
  return HostError();
}

HostError PosixFileSystem::SyncFolder(int folder) {
  if (Interrupted()) return Errno(EINTR);
  // A folder the walk opened is open for nothing but its names (O_PATH),
  // which fsync does not take: it is opened for that.
  int f = openat(AtFolder(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return LastError();
  HostError result;
  if (fsync(f) != 0 && errno != EINVAL && errno != EROFS) result = LastError();
  close(f);
  return result;
}

}  // namespace freshet
