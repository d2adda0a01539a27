/*
 * Keeps a file tree in memory as maps keyed by normalized absolute path: one for files, a set for
 * directories, and a third, made_, with the order in which entries appeared. A call that takes a
 * folder descriptor first turns it into a path, joins the name to it, and then looks the result up
 * in those maps. Open file descriptors share ownership of the file's node instead of naming its
 * path, so a node outlives its removal or replacement. Folder descriptors hold only a path. Code
 * that adds a file or directory must also call Made, because listing a directory expects a number
 * for its entries.
 */
#include "testing/memory_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace freshet {
namespace {

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

// Expects a path that Normal has produced: "/a/b" gives "/a" and "/a" gives "/". A trailing slash
// would count as a separator, so "/a/b/" would give "/a/b".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// "/a//b/./c/../d/" is "/a/b/d" (".." above the root stays at the root).
std::string Normal(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes path.size() so that the last part, which no slash ends, is handled too.
  // After it start is size + 1 and the loop stops.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

MemoryHost::MemoryHost() {
  // The root gets no number in made_ and needs none, since no directory lists it. MakeDirectory
  // climbs towards it and stops there.
  directories_.insert("/");
}

void MemoryHost::MakeDirectory(const std::string& raw) {
  std::string path = Normal(raw);
  // Parents first, so that each is listed before what it holds.
  std::vector<std::string> made;
  // The climb ends at the first directory that is already there, whose own parents were made along
  // with it. For "/a/b/c" with "/a" present, made holds "/a/b/c" and "/a/b", and the loop below
  // numbers them in reverse.
  while (path != "/" && directories_.insert(path).second) {
    made.push_back(path);
    path = ParentOf(path);
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) Made(*it);
}

MemoryHost::Contents MemoryHost::NewNode(const std::string& bytes, bool regular) {
  Contents node = std::make_shared<Node>();
  node->bytes = bytes;
  // Numbers are never reused, so a file that replaces another at the same path has a different
  // identity.
  node->inode = next_inode_++;
  node->regular = regular;
  return node;
}

// Compares nodes, not paths, so a temporary file stays locked after a rename for as long as its
// descriptor is open.
bool MemoryHost::IsLocked(const Contents& contents) const {
  for (const auto& [fd, file] : open_) {
    if (file.locked && file.contents == contents) return true;
  }
  return false;
}

void MemoryHost::WriteFile(const std::string& raw, const std::string& bytes) {
  std::string path = Normal(raw);
  MakeDirectory(ParentOf(path));
  files_[path] = NewNode(bytes, true);
  // Made keeps a number that is already there, so overwriting a file leaves its place in the
  // listing unchanged although the node is new.
  Made(path);
}

void MemoryHost::AppendFile(const std::string& raw, const std::string& bytes) {
  std::string path = Normal(raw);
  auto it = files_.find(path);
  if (it == files_.end()) {
    WriteFile(path, bytes);
    return;
  }
  // The node stays the same, and with it the inode number.
  it->second->bytes.append(bytes);
}

void MemoryHost::MakeSpecialFile(const std::string& raw, SpecialFileKind kind) {
  std::string path = Normal(raw);
  MakeDirectory(ParentOf(path));
  Contents node = NewNode("", false);
  node->special = kind;
  files_[path] = node;
  Made(path);
}

bool MemoryHost::Exists(const std::string& path) const {
  return files_.count(Normal(path)) != 0 || directories_.count(Normal(path)) != 0;
}

bool MemoryHost::IsDirectory(const std::string& path) const {
  return directories_.count(Normal(path)) != 0;
}

std::string MemoryHost::ReadFile(const std::string& path) const {
  auto it = files_.find(Normal(path));
  return it == files_.end() ? "" : it->second->bytes;
}

std::vector<std::string> MemoryHost::List(const std::string& path) const {
  std::vector<HostDirEntry> entries;
  std::vector<std::string> names;
  // The cast is needed because ListDirectory is not const in the interface; this implementation
  // changes no member. A path that cannot be listed gives an empty result.
  if (!const_cast<MemoryHost*>(this)->ListDirectory(path, &entries).ok()) return names;
  for (const HostDirEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

HostError MemoryHost::ParentError(const std::string& path) const {
  // Walk down from the root: the first component that is not a directory
  // decides.
  std::string parent = ParentOf(path);
  if (parent == "/") return HostError();
  size_t from = 1;
  for (;;) {
    size_t slash = parent.find('/', from);
    // At the last component slash is npos, and substr then takes the whole parent. For "/a/b/c"
    // the prefixes tested are "/a" and "/a/b"; the final name is left to the caller.
    std::string prefix = parent.substr(0, slash);
    if (files_.count(prefix) != 0) return Errno(ENOTDIR);
    if (directories_.count(prefix) == 0) return Errno(ENOENT);
    if (slash == std::string::npos) return HostError();
    from = slash + 1;
  }
}

std::string MemoryHost::FolderPath(int folder) const {
  // Normalized at each call, so a test may change working_directory at any time. Normal never
  // returns an empty string, which leaves "" free to mean that the descriptor is no folder.
  if (folder == kWorkingFolder) return Normal(working_directory);
  auto it = folders_.find(folder);
  return it == folders_.end() ? "" : it->second;
}

std::string MemoryHost::PathIn(int folder, const std::string& name) const {
  // An absolute name stands by itself only with kWorkingFolder. In a folder opened as "/a", the
  // name "/x" becomes "/a/x".
  if (folder == kWorkingFolder && !name.empty() && name[0] == '/') return Normal(name);
  return Normal(FolderPath(folder) + "/" + name);
}

HostError MemoryHost::OpenFolder(int base, const std::string& raw, Reach reach, int* folder) {
  std::string from = FolderPath(base);
  if (from.empty()) return Errno(EBADF);
  std::string path = PathIn(base, raw);
  // The path has already lost its "..", so comparing text is enough. The slash after the folder's
  // path matters: without it "/board2" would pass as lying beneath "/board". The folder itself,
  // opened as ".", is allowed.
  if (reach == Reach::kBeneath && path != from &&
      path.compare(0, from.size() + 1, from == "/" ? "/" : from + "/") != 0) {
    return HostError::LeavesFolder();
  }
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  if (files_.count(path) != 0) return Errno(ENOTDIR);
  if (directories_.count(path) == 0) return Errno(ENOENT);
  *folder = next_fd_++;
  folders_[*folder] = path;
  return HostError();
}

HostError MemoryHost::OpenForReading(int folder, const std::string& raw, Reach reach, int* fd,
                                     HostFileInfo* info) {
  std::string from = FolderPath(folder);
  if (from.empty()) return Errno(EBADF);
  std::string path = PathIn(folder, raw);
  // Unlike OpenFolder, this makes no exception for the folder itself: "." in "/board" is reported
  // as leaving the folder, not as EISDIR.
  if (reach == Reach::kBeneath &&
      path.compare(0, from.size() + 1, from == "/" ? "/" : from + "/") != 0) {
    return HostError::LeavesFolder();
  }
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  if (directories_.count(path) != 0) return Errno(EISDIR);
  auto it = files_.find(path);
  if (it == files_.end()) return Errno(ENOENT);
  if (!it->second->regular) return HostError::NotRegularFile();
  *fd = next_fd_++;
  // The entry shares the node, which keeps the bytes readable after the path is removed or given
  // to another file. It is not locked, so RemoveAbandoned may still remove a file that is merely
  // being read.
  open_[*fd] = {it->second, false};
  *info = HostFileInfo();
  info->is_regular = true;
  info->identity = {1, it->second->inode};
  info->size = it->second->bytes.size();
  return HostError();
}

HostError MemoryHost::OpenDeviceForWriting(int folder, const std::string& raw, int* fd) {
  if (FolderPath(folder).empty()) return Errno(EBADF);
  std::string path = PathIn(folder, raw);
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  if (directories_.count(path) != 0) return HostError::IsADirectory();
  auto it = files_.find(path);
  if (it == files_.end()) return Errno(ENOENT);
  // Only special files may be opened here; a regular file is refused before a descriptor is made.
  // A socket fails with ENXIO, as open(2) does on Linux.
  if (it->second->regular) return Errno(EEXIST);
  if (it->second->special == SpecialFileKind::kSocket) return Errno(ENXIO);
  *fd = next_fd_++;
  open_[*fd] = {it->second, false};
  return HostError();
}

HostError MemoryHost::GetEntryInfo(int folder, const std::string& name, bool, HostFileInfo* info) {
  if (FolderPath(folder).empty()) return Errno(EBADF);
  return GetFileInfo(PathIn(folder, name), info);
}

HostError MemoryHost::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  std::string path = FolderPath(folder);
  if (path.empty()) return Errno(EBADF);
  return ListDirectory(path, entries);
}

HostError MemoryHost::CreateTemporary(int folder, const std::string& stem,
                                      const std::string& suffix, std::string* name, int* fd) {
  std::string directory = FolderPath(folder);
  if (directory.empty()) return Errno(EBADF);
  // An opened folder cannot vanish, since no method removes directories, but working_directory may
  // name one that was never made.
  if (directories_.count(directory) == 0) return Errno(ENOENT);
  std::string candidate, path;
  do {
    std::string number = std::to_string(next_temporary_++);
    // Pads the number with zeros to kTemporaryRandomLength. The min keeps the unsigned subtraction
    // from wrapping when the number has more digits than that; it is then used whole. The counter
    // is shared by all folders and stems, and a name already taken just moves it on.
    candidate =
        stem +
        std::string(kTemporaryRandomLength - std::min(number.size(), kTemporaryRandomLength), '0') +
        number + suffix;
    path = PathIn(folder, candidate);
  } while (Exists(path));
  Contents contents = NewNode("", true);
  files_[path] = contents;
  Made(path);
  *fd = next_fd_++;
  // The only place where a descriptor locks its file. Closing it erases this entry and so ends the
  // lock.
  open_[*fd] = {contents, true};
  *name = candidate;
  return HostError();
}

HostError MemoryHost::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
  *removed = false;
  if (FolderPath(folder).empty()) return Errno(EBADF);
  auto it = files_.find(PathIn(folder, name));
  if (it == files_.end()) return HostError();
  // Leaving a file alone is not an error: a missing, special or locked one gives success with
  // removed still false.
  if (!it->second->regular || IsLocked(it->second)) return HostError();
  // Must come before the erase from files_, which destroys the key that it->first refers to.
  made_.erase(it->first);
  files_.erase(it);
  *removed = true;
  return HostError();
}

HostError MemoryHost::CopyAttributes(int folder, const std::string& name, int fd,
                                     AttributeCopy* copy) {
  *copy = AttributeCopy();
  // Both descriptors are checked before the name is looked up, so a bad one gives EBADF even when
  // the file is missing too.
  if (open_.count(fd) == 0 || FolderPath(folder).empty()) return Errno(EBADF);
  return files_.count(PathIn(folder, name)) != 0 ? HostError() : Errno(ENOENT);
}

HostError MemoryHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  auto it = open_.find(fd);
  if (it == open_.end()) return Errno(EBADF);
  const std::string& bytes = it->second.contents->bytes;
  *got = pos >= bytes.size() ? 0 : std::min<uint64_t>(n, bytes.size() - pos);
  if (*got > 0) std::memcpy(buffer, bytes.data() + pos, *got);
  return HostError();
}

HostError MemoryHost::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  auto it = open_.find(fd);
  if (it == open_.end()) return Errno(EBADF);
  if (n == 0) return Errno(EINVAL);
  const std::string& bytes = it->second.contents->bytes;
  auto copy = std::make_unique<uint8_t[]>(n);
  // Bytes past the end of the file read as zero: mapping 4 bytes at position 8 of a 10-byte file
  // gives its last 2 bytes and 2 zeros.
  std::memset(copy.get(), 0, n);
  if (pos < bytes.size()) {
    std::memcpy(copy.get(), bytes.data() + pos, std::min<uint64_t>(n, bytes.size() - pos));
  }
  *data = copy.get();
  // The map owns the buffer until Unmap, after which the caller's pointer is dead. std::move is
  // only a cast, so copy.get() still yields the key before the assignment empties copy.
  mappings_[copy.get()] = std::move(copy);
  return HostError();
}

void MemoryHost::Unmap(const uint8_t* data) {
  mappings_.erase(data);
}

HostError MemoryHost::SeekEnd(int fd, uint64_t* size) {
  auto it = open_.find(fd);
  if (it == open_.end()) return Errno(EBADF);
  *size = it->second.contents->bytes.size();
  return HostError();
}

HostError MemoryHost::Write(int fd, const void* data, size_t n) {
  auto it = open_.find(fd);
  if (it == open_.end()) return Errno(EBADF);
  // Descriptors keep no position, so bytes go to the end of the node, after whatever AppendFile or
  // another descriptor added. Other descriptors on the node see them at once; existing mappings do
  // not.
  it->second.contents->bytes.append(static_cast<const char*>(data), n);
  return HostError();
}

HostError MemoryHost::Sync(int fd) {
  return open_.count(fd) != 0 ? HostError() : Errno(EBADF);
}

HostError MemoryHost::Close(int fd) {
  // Files and folders draw their numbers from one counter, so a descriptor is in at most one of
  // the two maps. Numbers are not handed out again, and a second close gives EBADF.
  if (folders_.erase(fd) != 0) return HostError();
  return open_.erase(fd) != 0 ? HostError() : Errno(EBADF);
}

HostError MemoryHost::Rename(int folder, const std::string& raw_from, const std::string& raw_to) {
  if (FolderPath(folder).empty()) return Errno(EBADF);
  std::string from = PathIn(folder, raw_from), to = PathIn(folder, raw_to);
  HostError parent = ParentError(from);
  if (!parent.ok()) return parent;
  parent = ParentError(to);
  if (!parent.ok()) return parent;
  auto it = files_.find(from);
  if (it == files_.end()) return Errno(directories_.count(from) != 0 ? EISDIR : ENOENT);
  if (directories_.count(to) != 0) return Errno(EISDIR);
  // Without this return the file would be erased and added again, which would move it to the end
  // of its directory's listing.
  if (from == to) return HostError();
  // Holds the node across the erase. The same node then appears under the new name, so its inode
  // number, open descriptors and lock carry over.
  Contents contents = it->second;
  files_.erase(it);
  made_.erase(from);
  files_[to] = contents;
  // Made does not overwrite a number, so the replaced file's must go first. The renamed file is
  // then listed as the newest entry.
  made_.erase(to);
  Made(to);
  return HostError();
}

HostError MemoryHost::Remove(int folder, const std::string& name) {
  if (FolderPath(folder).empty()) return Errno(EBADF);
  std::string path = PathIn(folder, name);
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  if (directories_.count(path) != 0) return Errno(EISDIR);
  // A lock does not prevent this, unlike in RemoveAbandoned. Open descriptors keep the node alive.
  if (files_.erase(path) == 0) return Errno(ENOENT);
  made_.erase(path);
  return HostError();
}

HostError MemoryHost::SyncFolder(int folder) {
  std::string path = FolderPath(folder);
  if (path.empty()) return Errno(EBADF);
  return directories_.count(path) != 0 ? HostError() : Errno(ENOENT);
}

HostError MemoryHost::ListDirectory(const std::string& raw, std::vector<HostDirEntry>* entries) {
  std::string path = Normal(raw);
  entries->clear();
  if (files_.count(path) != 0) return Errno(ENOTDIR);
  if (directories_.count(path) == 0) return Errno(ENOENT);
  std::string prefix = path == "/" ? "/" : path + "/";
  // True only for entries directly inside: for "/a", "/a/b" passes, "/a/b/c" fails on its further
  // slash, and "/ab" fails on the prefix "/a/".
  auto child = [&](const std::string& p) {
    return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 &&
           p.find('/', prefix.size()) == std::string::npos;
  };
  // In the order they were made, as a disk may list them: never sorted.
  std::vector<std::pair<uint64_t, HostDirEntry>> found;
  for (const auto& [p, contents] : files_) {
    if (child(p)) found.push_back({made_.at(p), {p.substr(prefix.size()), false}});
  }
  for (const std::string& p : directories_) {
    if (child(p)) found.push_back({made_.at(p), {p.substr(prefix.size()), true}});
  }
  // Files and directories were collected separately, each by name; sorting on the numbers from
  // made_ merges them into one order of creation.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [made, entry] : found) entries->push_back(std::move(entry));
  return HostError();
}

HostError MemoryHost::GetFileInfo(const std::string& raw, HostFileInfo* info) {
  std::string path = Normal(raw);
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  *info = HostFileInfo();
  if (directories_.count(path) != 0) {
    // Each folder an identity of its own: inodes that no file has.
    info->is_directory = true;
    // The leading 2 keeps folders apart from files, whose identities start with 1. The hash
    // depends on the path alone, so repeated calls agree.
    info->identity = {2, std::hash<std::string>()(path)};
    return HostError();
  }
  auto it = files_.find(path);
  if (it == files_.end()) return Errno(ENOENT);
  info->is_regular = it->second->regular;
  // Special files are described here, while OpenForReading refuses them. Their size is the number
  // of bytes written into them so far.
  info->special = it->second->special;
  info->identity = {1, it->second->inode};
  info->size = it->second->bytes.size();
  return HostError();
}

HostError MemoryHost::WorkingDirectory(std::string* path) {
  *path = working_directory;
  return HostError();
}

// Names are resolved before anything is looked up, so "/none/../a" gives "/a" even when "/none"
// does not exist.
HostError MemoryHost::RealPath(const std::string& raw, std::string* resolved) {
  std::string path = Normal(raw);
  HostError parent = ParentError(path);
  if (!parent.ok()) return parent;
  if (!Exists(path)) return Errno(ENOENT);
  *resolved = path;
  return HostError();
}

}  // namespace freshet
