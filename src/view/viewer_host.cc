#include "view/viewer_host.h"

#include <utility>

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

namespace {

bool MoreRightsThanAnAccount(const ProcessIdentity& id) {
  return id.euid == kRootUser || id.secure || id.capable;
}

}  // namespace

ViewerHost::ViewerHost(const Host& host)
    : host_(host), privileged_(MoreRightsThanAnAccount(host.accounts.Identity())) {}

FolderWalk ViewerHost::Walk() {
  FolderWalk walk(host_.files);
  if (privileged_) walk.set_observer(&root_links_);
  return walk;
}

HostError ViewerHost::StartWalk(FolderWalk* walk, const std::string& path, WalkPlace* start) {
  if (!path.empty() && path[0] == '/') return walk->FollowToFolder(start, "/", NameMatch::kExact);
  std::string here;
  HostError err = host_.environment.WorkingDirectory(&here);
  if (!err.ok()) return err;
  return walk->FollowToFolder(start, here, NameMatch::kExact);
}

HostError ViewerHost::Follow(const std::string& path, NameMatch match, bool follow_last,
                             WalkEntry* end) {
  FolderWalk walk = Walk();
  WalkPlace start;
  HostError err = StartWalk(&walk, path, &start);
  if (!err.ok()) return err;
  return walk.FollowToEntry(start, path, match, follow_last, end);
}

ViewerRead ViewerHost::ReadWholeFile(const std::string& path, size_t max_bytes,
                                     std::string* bytes) {
  bytes->clear();
  ViewerRead result;
  WalkEntry file;
  HostError err = Follow(path, NameMatch::kExact, /*follow_last=*/true, &file);
  if (err.ok() && !file.exists) {
    // Where a link's text leads nothing is, the host may still see
    // something through it (/dev/stdin, a pipe): said for what it is, and
    // never opened.
    HostFileInfo what;
    if (host_.files.GetEntryInfo(kWorkingFolder, path, /*follow_link=*/true, &what).ok() &&
        !what.is_regular && !what.is_directory) {
      result.not_regular = true;
      result.kind = what.special;
      return result;
    }
    err = HostError::NoSuchFile();
  }
  if (err.ok() && (file.name.empty() || file.info.is_directory)) err = HostError::IsADirectory();
  if (err.ok() && !file.info.is_regular) {
    // Not opened: what it is was seen on the way.
    result.not_regular = true;
    result.kind = file.info.special;
    return result;
  }
  int fd = -1;
  HostFileInfo info;
  if (err.ok()) err = host_.files.OpenForReading(file.folder.fd(), file.name, &fd, &info);
  if (err == HostError::NotRegularFile()) {
    result.not_regular = true;
    return result;
  }
  if (!err.ok()) {
    result.error = err;
    return result;
  }
  if (info.size > max_bytes) {
    result.too_large = true;
  } else {
    bytes->reserve(static_cast<size_t>(info.size));
  }
  char buffer[kReadChunk];
  while (result.ok()) {
    // One byte past the limit is enough to tell a file that has grown.
    size_t room = max_bytes + 1 - bytes->size();
    size_t got = 0;
    err = host_.files.ReadAt(fd, bytes->size(), buffer, room < sizeof buffer ? room : sizeof buffer,
                             &got);
    if (!err.ok()) {
      result.error = err;
      break;
    }
    if (got == 0) break;
    bytes->append(buffer, got);
    if (bytes->size() > max_bytes) result.too_large = true;
  }
  HostError closed = host_.files.Close(fd);
  if (result.ok() && !closed.ok()) result.error = closed;
  if (!result.ok()) {
    bytes->clear();
    bytes->shrink_to_fit();
  }
  return result;
}

HostError ViewerHost::LookAt(const std::string& path, HostFileInfo* info) {
  WalkEntry end;
  HostError err = Follow(path, NameMatch::kExact, /*follow_last=*/true, &end);
  if (!err.ok()) return err;
  if (!end.exists) return HostError::NoSuchFile();
  *info = end.info;
  return HostError();
}

HostError ViewerOutputFile::Open(const std::string& path, uint32_t* owner) {
  Abandon();
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    // The name of a folder (or of nothing), never of a file.
    HostFileInfo info;
    HostError err = viewer_.LookAt(path, &info);
    return err.ok() ? HostError::IsADirectory() : err;
  }
  WalkEntry entry;
  HostError err = viewer_.Follow(path, NameMatch::kExact, /*follow_last=*/false, &entry);
  if (!err.ok()) return err;
  // The user names the output: a name that is a symlink names the file it
  // leads to, which is replaced in its own folder; the link stays as it is.
  WalkEntry target = entry;
  if (entry.exists && entry.info.is_symlink) {
    FolderWalk walk = viewer_.Walk();
    const HostError followed = walk.FollowLink(entry, &target);
    // Root never lets the host follow a link that it would not follow.
    if (followed == HostError::UntrustedLink()) return followed;
    if (viewer_.privileged() && followed.ok() && !target.exists) return HostError::NoSuchFile();
    if (!followed.ok() || !target.exists) {
      // Where its text leads nothing is, but the host may still write
      // through it: /dev/stdout when standard output is a pipe.
      target = entry;
      HostFileInfo through;
      if (host_.GetEntryInfo(entry.folder.fd(), entry.name, /*follow_link=*/true, &through).ok()) {
        target.info = through;
      }
    }
  }
  // What the name leads to decides: a folder is refused, a FIFO or a device
  // is written into; anything else is replaced.
  if (target.exists && target.info.is_directory) return HostError::IsADirectory();
  if (target.exists && !target.info.is_regular && !target.info.is_symlink) {
    // Root writes only files of its own: a device or a FIFO that the
    // output names could be anyone's.
    if (viewer_.privileged()) return HostError::NotRegularFile();
    err = host_.OpenDeviceForWriting(entry.folder.fd(), entry.name, &device_);
    if (!err.ok()) device_ = -1;
    return err;
  }
  if (target.exists && target.info.is_regular) entry = target;
  // A file of another account's that root replaced would be handed to that
  // account with what root wrote in it.
  if (viewer_.privileged() && entry.exists && entry.info.is_regular &&
      entry.info.owner != kRootUser) {
    if (owner != nullptr) *owner = entry.info.owner;
    return HostError::FromErrno(EPERM);
  }
  folder_ = entry.folder.folder();
  OldFile old;
  err = ReplacingFile::Inspect(host_, folder_.fd(), entry.name, &old);
  AttributeCopy kept;
  if (err.ok()) err = file_.Begin(folder_.fd(), entry.name, old, &kept);
  if (!err.ok()) folder_.Close();
  return err;
}

HostError ViewerOutputFile::Write(std::string_view bytes) {
  if (device_ >= 0) return host_.Write(device_, bytes.data(), bytes.size());
  if (!file_.is_open()) return HostError::FromErrno(EBADF);
  return file_.Write(bytes.data(), bytes.size());
}

HostError ViewerOutputFile::Commit() {
  if (device_ >= 0) {
    HostError err = host_.Close(device_);
    device_ = -1;
    return err;
  }
  if (!file_.is_open()) return HostError::FromErrno(EBADF);
  HostError err = file_.Commit();
  if (!err.ok()) {
    Abandon();
    return err;
  }
  // The folder stays open until its sync makes the rename durable.
  std::vector<HostFolder> folders;
  folders.push_back(std::move(folder_));
  std::string failed;
  return SyncFolders(host_, folders, &failed);
}

void ViewerOutputFile::Abandon() {
  file_.Abandon();
  folder_.Close();
  if (device_ >= 0) {
    HostError ignored = host_.Close(device_);
    (void)ignored;
  }
  device_ = -1;
}

}  // namespace freshet
