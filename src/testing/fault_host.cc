/*
 * Records host calls as a numbered log and can make one of them fail with a chosen error, so that
 * a test can walk a failure through successive points of a run. An override calls Begin, which
 * logs the call and says whether it is the one to fail; if not, the real operation runs and Finish
 * stores its result in that same log entry. A faulted call returns fail_error_ without touching
 * the host, except that Close still closes. The map open_files_ ties descriptors to paths, so
 * calls that get only a number can be logged with a path.
 */
#include "testing/fault_host.h"

#include <cstring>

namespace freshet {

// The switch has no default, so a compiler that checks enum switches can warn when a new kind
// lacks a name. The "?" is reached only by a value outside the listed kinds.
const char* HostCallKindName(HostCallKind kind) {
  switch (kind) {
    case HostCallKind::kOpen:
      return "open";
    case HostCallKind::kRead:
      return "read";
    case HostCallKind::kSeek:
      return "seek";
    case HostCallKind::kWrite:
      return "write";
    case HostCallKind::kRename:
      return "rename";
    case HostCallKind::kRemove:
      return "remove";
    case HostCallKind::kClose:
      return "close";
    case HostCallKind::kDirectorySearch:
      return "directory search";
    case HostCallKind::kIdentity:
      return "identity";
  }
  return "?";
}

// Builds one line per call, for example "#7 ReadAt fd 5 (/srv/a) 4096 bytes at 0, got 100", or
// with a fault "#7 ReadAt fd 5 (/srv/a) 4096 bytes at 0 -> EIO (faulted)". The path stands in
// parentheses only when a descriptor precedes it.
std::string DescribeCall(const HostCall& call) {
  std::string text = "#" + std::to_string(call.number) + " " + call.function;
  if (call.fd >= 0) text += " fd " + std::to_string(call.fd);
  if (!call.path.empty()) text += call.fd >= 0 ? " (" + call.path + ")" : " " + call.path;
  if (call.function == "ReadAt") {
    text += " " + std::to_string(call.bytes) + " bytes at " + std::to_string(call.position);
    if (call.result.ok()) text += ", got " + std::to_string(call.got);
  }
  if (call.function == "Write") text += " " + std::to_string(call.bytes) + " bytes";
  if (!call.result.ok()) {
    // strerrorname_np is a GNU extension that returns null for an unknown number; the number
    // itself is then printed.
    const char* name = strerrorname_np(call.result.errno_value());
    text += std::string(" -> ") + (name ? name : std::to_string(call.result.errno_value()).c_str());
  }
  if (call.faulted) text += " (faulted)";
  return text;
}

// Holds what was opened through this object and not yet closed, folders included, so a non-empty
// result at the end of a run shows a leak.
std::vector<int> FaultHost::OpenDescriptors() const {
  std::vector<int> fds;
  for (const auto& [fd, path] : open_files_) fds.push_back(fd);
  return fds;
}

std::string FaultHost::PathOf(int fd) const {
  auto it = open_files_.find(fd);
  return it == open_files_.end() ? "" : it->second;
}

std::string FaultHost::PathIn(int folder, const std::string& name) const {
  if (folder == kWorkingFolder) return name;
  std::string at = PathOf(folder);
  // "" is the entry open at folder itself (a link the walk reads).
  if (at.empty() || name.empty()) return at.empty() ? name : at;
  // The root already ends in a slash, so "/" and "srv" give "/srv", not "//srv".
  return at == "/" ? at + name : at + "/" + name;
}

bool FaultHost::Begin(const char* function, HostCallKind kind, const std::string& path, int fd,
                      uint64_t position, size_t bytes) {
  HostCall call;
  call.number = call_count() + 1;
  call.function = function;
  call.kind = kind;
  call.path = path;
  call.fd = fd;
  call.position = position;
  call.bytes = bytes;
  // Only the call whose number equals fail_at_ fails; later calls go through again, so the
  // caller's cleanup runs against the real host.
  call.faulted = call.number == fail_at_;
  if (call.faulted) call.result = fail_error_;
  // The entry is logged before the real operation runs. Finish and the byte counts then write to
  // calls_.back(), so no other call may be logged in between.
  calls_.push_back(call);
  return call.faulted;
}

HostError FaultHost::Finish(HostError result) {
  calls_.back().result = result;
  return result;
}

HostError FaultHost::OpenFolder(int base, const std::string& path, int* folder) {
  const std::string shown = PathIn(base, path);
  if (Begin("OpenFolder", HostCallKind::kOpen, shown, -1)) return fail_error_;
  HostError err = FileSystemWrapper::OpenFolder(base, path, folder);
  // Folders are tracked too, because PathIn needs their paths: once "/srv" is open as 5, entry "a"
  // in folder 5 is logged as "/srv/a".
  if (err.ok()) open_files_[*folder] = shown;
  return Finish(err);
}

HostError FaultHost::OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) {
  const std::string shown = PathIn(folder, name);
  if (Begin("OpenEntry", HostCallKind::kOpen, shown, -1)) return fail_error_;
  HostError err = FileSystemWrapper::OpenEntry(folder, name, fd, info);
  if (err.ok()) open_files_[*fd] = shown;
  return Finish(err);
}

HostError FaultHost::ReadLink(int folder, const std::string& name, std::string* text) {
  if (Begin("ReadLink", HostCallKind::kDirectorySearch, PathIn(folder, name), -1)) {
    return fail_error_;
  }
  return Finish(FileSystemWrapper::ReadLink(folder, name, text));
}

HostError FaultHost::OpenForReading(int folder, const std::string& name, int* fd,
                                    HostFileInfo* info) {
  const std::string shown = PathIn(folder, name);
  if (Begin("OpenForReading", HostCallKind::kOpen, shown, -1)) return fail_error_;
  HostError err = FileSystemWrapper::OpenForReading(folder, name, fd, info);
  if (err.ok()) open_files_[*fd] = shown;
  return Finish(err);
}

HostError FaultHost::OpenDeviceForWriting(int folder, const std::string& name, int* fd) {
  const std::string shown = PathIn(folder, name);
  if (Begin("OpenDeviceForWriting", HostCallKind::kOpen, shown, -1)) return fail_error_;
  HostError err = FileSystemWrapper::OpenDeviceForWriting(folder, name, fd);
  if (err.ok()) open_files_[*fd] = shown;
  return Finish(err);
}

HostError FaultHost::GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                  HostFileInfo* info) {
  if (Begin("GetEntryInfo", HostCallKind::kDirectorySearch, PathIn(folder, name), -1)) {
    return fail_error_;
  }
  return Finish(FileSystemWrapper::GetEntryInfo(folder, name, follow_link, info));
}

HostError FaultHost::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  if (Begin("ListFolder", HostCallKind::kDirectorySearch, PathOf(folder), folder)) {
    // The list is emptied so that a caller reusing it can't take old entries for this folder's.
    entries->clear();
    return fail_error_;
  }
  return Finish(FileSystemWrapper::ListFolder(folder, entries));
}

HostError FaultHost::CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                                     std::string* name, int* fd) {
  // The final name isn't known until the file exists, so the log shows the stem, while open_files_
  // gets the real name.
  if (Begin("CreateTemporary", HostCallKind::kOpen, PathIn(folder, stem), -1)) {
    return fail_error_;
  }
  HostError err = FileSystemWrapper::CreateTemporary(folder, stem, suffix, name, fd);
  if (err.ok()) open_files_[*fd] = PathIn(folder, *name);
  return Finish(err);
}

HostError FaultHost::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
  if (Begin("RemoveAbandoned", HostCallKind::kRemove, PathIn(folder, name), -1)) {
    *removed = false;
    return fail_error_;
  }
  return Finish(FileSystemWrapper::RemoveAbandoned(folder, name, removed));
}

HostError FaultHost::CopyAttributes(int folder, const std::string& name, int fd,
                                    AttributeCopy* copy) {
  // The logged path is that of name, not the one open_files_ holds for fd.
  if (Begin("CopyAttributes", HostCallKind::kWrite, PathIn(folder, name), fd)) {
    *copy = AttributeCopy();
    return fail_error_;
  }
  return Finish(FileSystemWrapper::CopyAttributes(folder, name, fd, copy));
}

HostError FaultHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  if (Begin("ReadAt", HostCallKind::kRead, PathOf(fd), fd, pos, n)) return fail_error_;
  HostError err = FileSystemWrapper::ReadAt(fd, pos, buffer, n, got);
  if (err.ok()) calls_.back().got = *got;
  return Finish(err);
}

HostError FaultHost::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  if (Begin("MapForReading", HostCallKind::kRead, PathOf(fd), fd, pos, n)) return fail_error_;
  HostError err = FileSystemWrapper::MapForReading(fd, pos, n, data);
  if (err.ok()) {
    // Remembers the descriptor behind the mapping, since MappingFailure receives only the address.
    // The key is the exact start address; another pointer finds nothing and is logged with fd -1.
    mapped_[*data] = fd;
    calls_.back().got = n;
  }
  return Finish(err);
}

HostError FaultHost::MappingFailure(const uint8_t* data) {
  auto it = mapped_.find(data);
  int fd = it == mapped_.end() ? -1 : it->second;
  if (Begin("MappingFailure", HostCallKind::kRead, PathOf(fd), fd)) return fail_error_;
  return Finish(FileSystemWrapper::MappingFailure(data));
}

HostError FaultHost::SeekEnd(int fd, uint64_t* size) {
  if (Begin("SeekEnd", HostCallKind::kSeek, PathOf(fd), fd)) return fail_error_;
  return Finish(FileSystemWrapper::SeekEnd(fd, size));
}

HostError FaultHost::Write(int fd, const void* data, size_t n) {
  if (Begin("Write", HostCallKind::kWrite, PathOf(fd), fd, 0, n)) return fail_error_;
  return Finish(FileSystemWrapper::Write(fd, data, n));
}

HostError FaultHost::Sync(int fd, SyncKind kind) {
  if (Begin("Sync", HostCallKind::kWrite, PathOf(fd), fd)) return fail_error_;
  return Finish(FileSystemWrapper::Sync(fd, kind));
}

HostError FaultHost::Close(int fd) {
  // PathOf must run before the erase below, or the log would lose the path.
  bool fail = Begin("Close", HostCallKind::kClose, PathOf(fd), fd);
  // The real close runs even when a fault is due. Otherwise the injected error would itself leak
  // the descriptor and OpenDescriptors would blame the caller.
  HostError err = FileSystemWrapper::Close(fd);
  open_files_.erase(fd);
  if (fail) return fail_error_;
  return Finish(err);
}

HostError FaultHost::Rename(int folder, const std::string& from, const std::string& to) {
  // Only the source gets its folder's path; the target is logged as given, as in "/srv/a -> b".
  if (Begin("Rename", HostCallKind::kRename, PathIn(folder, from) + " -> " + to, -1)) {
    return fail_error_;
  }
  return Finish(FileSystemWrapper::Rename(folder, from, to));
}

HostError FaultHost::SyncFolder(int folder) {
  if (Begin("SyncFolder", HostCallKind::kWrite, PathOf(folder), folder)) return fail_error_;
  return Finish(FileSystemWrapper::SyncFolder(folder));
}

HostError FaultHost::BecomeAccount(const Account& account) {
  if (Begin("BecomeAccount", HostCallKind::kIdentity, account.name, -1)) return fail_error_;
  // Goes to accounts_, not to FileSystemWrapper like the others, but shares the same numbering, so
  // fail_at_ can hit it too.
  return Finish(accounts_->BecomeAccount(account));
}

}  // namespace freshet
