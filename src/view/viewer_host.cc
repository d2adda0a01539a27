#include "view/viewer_host.h"

#include <utility>

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

ViewerRead ViewerHost::ReadWholeFile(const std::string& path, size_t max_bytes,
                                     std::string* bytes) {
  bytes->clear();
  ViewerRead result;
  int fd = -1;
  HostFileInfo info;
  HostError err = host_.files.OpenForReading(kWorkingFolder, path, Reach::kAnywhere, &fd, &info);
  if (err == HostError::NotRegularFile()) {
    // Only looked at again to say what it is; it is not opened.
    result.not_regular = true;
    HostFileInfo what;
    if (host_.files.GetEntryInfo(kWorkingFolder, path, true, &what).ok())
      result.kind = what.special;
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
  return host_.files.GetEntryInfo(kWorkingFolder, path, /*follow_link=*/true, info);
}

HostError ViewerHost::ListNames(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  HostFolder opened;
  HostError err = opened.Open(host_.files, kWorkingFolder, folder, Reach::kAnywhere, folder);
  if (!err.ok()) return err;
  std::vector<HostDirEntry> entries;
  err = host_.files.ListFolder(opened.fd(), &entries);
  if (!err.ok()) return err;
  for (HostDirEntry& entry : entries) names->push_back(std::move(entry.name));
  return HostError();
}

HostError ViewerOutputFile::Open(const std::string& path) {
  Abandon();
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    // The name of a folder (or of nothing), never of a file.
    HostFileInfo info;
    HostError err = host_.GetEntryInfo(kWorkingFolder, path, /*follow_link=*/true, &info);
    return err.ok() ? HostError::IsADirectory() : err;
  }
  HostError err = folder_.Open(host_, kWorkingFolder, folder, Reach::kAnywhere, folder);
  if (!err.ok()) return err;
  // The user names the output: a name that is a symlink names the file it
  // leads to (/dev/stdout is one), which is replaced in its own folder; the
  // link stays as it is.
  HostFileInfo itself;
  if (host_.GetEntryInfo(folder_.fd(), name, /*follow_link=*/false, &itself).ok() &&
      itself.is_symlink) {
    std::string real;
    HostFileInfo target;
    if (host_.RealPath(path, &real).ok() && real != path &&
        host_.GetEntryInfo(kWorkingFolder, real, /*follow_link=*/true, &target).ok() &&
        target.is_regular) {
      folder_.Close();
      return Open(real);
    }
  }
  // What the name leads to decides: a folder is refused, a FIFO or a device
  // is written into; anything else is replaced.
  HostFileInfo target;
  if (host_.GetEntryInfo(folder_.fd(), name, /*follow_link=*/true, &target).ok()) {
    if (target.is_directory) err = HostError::IsADirectory();
    if (!target.is_directory && !target.is_regular) {
      err = host_.OpenDeviceForWriting(folder_.fd(), name, &device_);
      if (!err.ok()) device_ = -1;
    }
    if (!err.ok() || device_ >= 0) {
      folder_.Close();
      return err;
    }
  }
  OldFile old;
  err = ReplacingFile::Inspect(host_, folder_.fd(), name, &old);
  AttributeCopy kept;
  if (err.ok()) err = file_.Begin(folder_.fd(), name, old, &kept);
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
