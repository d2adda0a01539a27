/*
 * Writes the files of a board below one folder, held open as a descriptor, and refuses symlinks
 * for that folder and for the folders walked below it. BoardFolder::Open makes and opens the
 * folder; later calls walk down from its descriptor one name at a time through OpenFolder. Create
 * hands out a BoardFile, which gathers bytes in memory, writes them in large pieces and remembers
 * its first error. Finish must be called to keep the file: a BoardFile destroyed before that, or
 * one whose Finish fails, removes what it wrote.
 */
#include "tools/board_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace freshet {
namespace {

// What a file's writes are gathered into before they go to the disk.
constexpr size_t kBufferSize = 1 << 20;

std::string Reason(int error) {
  return std::strerror(error);
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> Components(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string_view part = relative.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return parts;
}

// mkdir -p: the folder and every missing one above it.
bool MakeFolderAndParents(const std::string& path, std::string* error) {
  // The search starts at 1 so that a leading "/" is not taken for a folder to make: "/srv/board"
  // gives "/srv" and then "/srv/board". EEXIST is passed over even when the name is not a folder;
  // the checks in Open deal with that.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + prefix + ": " + Reason(errno);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// The path with the trailing "/" and "/." that name the folder itself taken
// off, so that what is looked at is the last name itself ("board/" of a
// link named board would be the folder it leads to).
std::string WithoutTrailingSelf(std::string path) {
  // It loops because the endings can be stacked: "board/./" becomes "board/.", then "board". The
  // size checks keep "/" from becoming empty.
  for (;;) {
    if (path.size() > 1 && path.back() == '/') {
      path.pop_back();
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.resize(path.size() - 2);
    } else {
      return path;
    }
  }
}

std::string NotARealFolder(const std::string& path) {
  return path + " is a symlink; a folder of the board must be a real folder";
}

}  // namespace

// Takes over fd, which the destructor closes.
BoardFolder::BoardFolder(std::string path, int fd, Existing existing)
    : path_(std::move(path)), fd_(fd), existing_(existing) {}

BoardFolder::~BoardFolder() {
  close(fd_);
}

std::unique_ptr<BoardFolder> BoardFolder::Open(const std::string& path, Existing existing,
                                               std::string* error) {
  const std::string trimmed = WithoutTrailingSelf(path);
  if (trimmed.empty()) {
    *error = "the folder's name is empty";
    return nullptr;
  }
  if (!MakeFolderAndParents(trimmed, error)) return nullptr;
  // The folder itself may not be a link: one planted where the board was
  // to go would send it wherever the link's owner likes.
  struct stat status {};
  // A failing lstat is not reported here; the open below then gives the reason.
  if (lstat(trimmed.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    *error = NotARealFolder(trimmed);
    return nullptr;
  }
  // O_NOFOLLOW: a link put there since the look above is refused too.
  const int fd = open(trimmed.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ELOOP ? NotARealFolder(trimmed)
                            : "cannot open the folder " + trimmed + ": " + Reason(errno);
    return nullptr;
  }
  return std::unique_ptr<BoardFolder>(new BoardFolder(trimmed, fd, existing));
}

// Gives the entry that sorts first by its bytes, whatever order the disk lists them in. True with
// an empty name means that the folder is empty.
bool BoardFolder::FirstEntry(std::string* name, std::string* error) const {
  name->clear();
  // closedir closes the descriptor given to fdopendir, so it gets a copy and fd_ stays open.
  const int fd = dup(fd_);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    *error = "cannot read the folder " + path_ + ": " + Reason(errno);
    return false;
  }
  // The copy shares its read position with fd_, so without this a second call would start where
  // the last one ended and find nothing.
  rewinddir(dir);
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared first and saved before closedir can change it.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (name->empty() || entry_name < *name) *name = entry_name;
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    *error = "cannot read the folder " + path_ + ": " + Reason(read_error);
    return false;
  }
  return true;
}

// Returns a descriptor that the caller must close, or -1. Each name is opened relative to the
// folder before it, so renaming a folder already passed does not lead the walk elsewhere. An empty
// relative path gives a copy of the board folder's own descriptor. With make, missing folders are
// made on the way.
int BoardFolder::OpenFolder(std::string_view relative, bool make, std::string* error) const {
  int current = dup(fd_);
  if (current < 0) {
    *error = "cannot open the folder " + path_ + ": " + Reason(errno);
    return -1;
  }
  std::string path = path_;
  for (const std::string_view part : Components(relative)) {
    const std::string name(part);
    path += "/" + name;
    if (make && mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + path + ": " + Reason(errno);
      close(current);
      return -1;
    }
    struct stat status {};
    if (fstatat(current, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      *error = "cannot open the folder " + path + ": " + Reason(errno);
      close(current);
      return -1;
    }
    if (S_ISLNK(status.st_mode)) {
      *error = NotARealFolder(path);
      close(current);
      return -1;
    }
    if (!S_ISDIR(status.st_mode)) {
      *error = path + " is not a folder";
      close(current);
      return -1;
    }
    // O_NOFOLLOW: a link put there since the look above is refused too.
    const int next = openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved because the close that follows may change errno.
    const int open_error = errno;
    close(current);
    if (next < 0) {
      *error = "cannot open the folder " + path + ": " + Reason(open_error);
      return -1;
    }
    current = next;
  }
  return current;
}

bool BoardFolder::MakeFolders(std::string_view relative, std::string* error) {
  const int fd = OpenFolder(relative, true, error);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// For "a/b.txt" the parent is "a", which must exist already, and the name is "b.txt"; without a
// slash the parent is the board folder itself. The BoardFile returned takes over both descriptors
// and needs the folder's to remove the file later.
std::unique_ptr<BoardFile> BoardFolder::Create(std::string_view relative, std::string* error) {
  const size_t slash = relative.rfind('/');
  const std::string_view parent =
      slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
  const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  const std::string path = path_ + "/" + std::string(relative);
  const int folder = OpenFolder(parent, false, error);
  if (folder < 0) return nullptr;
  // The name itself goes, never what it points to: unlinkat removes a link
  // and a hard link's own name only.
  if (existing_ == Existing::kReplace && unlinkat(folder, name.c_str(), 0) != 0 &&
      errno != ENOENT) {
    *error = "cannot replace " + path + ": " + Reason(errno);
    close(folder);
    return nullptr;
  }
  // O_EXCL refuses a name that is already there, which is how an existing file is kept when it is
  // not to be replaced.
  const int fd =
      openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot create " + path + ": " + Reason(errno);
    close(folder);
    return nullptr;
  }
  return std::unique_ptr<BoardFile>(new BoardFile(path, folder, name, fd));
}

bool BoardFolder::WriteFile(std::string_view relative, std::string_view bytes, std::string* error) {
  std::unique_ptr<BoardFile> file = Create(relative, error);
  if (file == nullptr) return false;
  // The result can be ignored: the file remembers the error and Finish reports it.
  file->Append(bytes);
  return file->Finish(error);
}

BoardFile::BoardFile(std::string path, int folder_fd, std::string name, int fd)
    : path_(std::move(path)), folder_fd_(folder_fd), name_(std::move(name)), fd_(fd) {
  buffer_.reserve(kBufferSize);
}

// A descriptor still open means that Finish was not called, so the unfinished file is removed.
// folder_fd_ is closed last because Discard needs it.
BoardFile::~BoardFile() {
  if (fd_ >= 0) {
    close(fd_);
    Discard();
  }
  close(folder_fd_);
}

// Bytes stay in memory until 1048576 are gathered, so true does not mean that they are on the
// disk. After an error, further bytes are dropped.
bool BoardFile::Append(std::string_view bytes) {
  if (error_ != 0) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferSize || Flush();
}

// write may take only a part, so the loop goes on from there: if 4096 bytes were taken, the next
// call starts at byte 4096. An interrupted write is tried again. The buffer is emptied even on
// failure, as the file is lost by then.
bool BoardFile::Flush() {
  size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    const ssize_t written = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0 && errno != EINTR) error_ = errno;
    if (written > 0) done += static_cast<size_t>(written);
  }
  buffer_.clear();
  return error_ == 0;
}

bool BoardFile::Finish(std::string* error) {
  if (fd_ < 0) {
    *error = path_ + " was finished before";
    return false;
  }
  if (error_ == 0) Flush();
  // close can report a write error too; it counts only if no earlier one is held, so the first
  // cause is the one reported.
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
  // Set on success and failure alike, so that the destructor neither closes the descriptor again
  // nor removes a finished file.
  fd_ = -1;
  if (error_ == 0) return true;
  Discard();
  *error = "cannot write " + path_ + ": " + Reason(error_) + " (the file was removed)";
  return false;
}

void BoardFile::Discard() {
  unlinkat(folder_fd_, name_.c_str(), 0);
}

// By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it lets
// write fail with EFBIG, so that Finish can remove the file and report why. This holds for the
// whole process.
void FailWritesPastTheSizeLimit() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace freshet
