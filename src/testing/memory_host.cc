/*
 * Keeps a file system in memory twice over: tree_ is what the program sees now, durable_ what the
 * disk holds, with name changes not yet synced waiting in pending_ and nameless inodes in gone_. A
 * call turns a folder descriptor and a name into a Found (parent, name, inode) and then reads or
 * changes tree_. Link, Unlink and Rename also queue their change, and Sync or SyncFolder brings an
 * inode over to durable_. CutPower hands out the durable tree together with what was still on its
 * way, and ApplyNameChanges and TidyTree work on such a tree. A tree can start a new host.
 */
#include "testing/memory_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>

namespace freshet {
namespace {

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

// The 41st link on one path gives ELOOP, which also ends a link that leads to itself.
constexpr int kMaximumLinks = 40;
constexpr uint32_t kRootUser = 0;

// The names of a path between its "/"s, empty ones too.
std::deque<std::string> NamesOf(const std::string& path) {
  // "/a//b" gives "", "a", "", "b" and "a/" gives "a", "". Resolve needs the empty names: the
  // first marks an absolute path, and one at the end demands a folder.
  std::deque<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) return names;
    start = slash + 1;
  }
}

// The set-up methods return no HostError, so a path they can't use throws and stops the test
// there.
[[noreturn]] void SetUpFailed(const std::string& what, const std::string& path) {
  throw std::logic_error("MemoryHost: " + what + ": " + path);
}

}  // namespace

// The root is its own parent, so ".." at the top stays there. Its one link stands for no entry;
// nothing names it. The empty root counts as being on the disk from the start.
MemoryHost::MemoryHost() {
  MemoryInode root;
  root.kind = MemoryInode::Kind::kFolder;
  root.parent = MemoryTree::kRoot;
  root.links = 1;
  root.owner = kRootUser;
  root.group = kRootUser;
  root.mode = 0755;
  tree_.inodes[MemoryTree::kRoot] = root;
  durable_ = tree_;
}

// All of the given tree counts as synced, so a power cut straight afterwards loses nothing.
MemoryHost::MemoryHost(const MemoryTree& disk) : tree_(disk), durable_(disk) {}

// --- Trees and their names.

void ApplyNameChanges(const MemoryNameChanges& changes, MemoryTree* tree) {
  // The order matters: a later change of the same name overrides an earlier one. Inode 0 in a
  // change means that the name goes away.
  for (const MemoryNameChange& change : changes) {
    auto folder = tree->inodes.find(change.folder);
    // The folder itself may not be in this tree, and then there is nowhere to put the name.
    if (folder == tree->inodes.end()) continue;
    if (change.entry.inode == 0) {
      folder->second.entries.erase(change.name);
    } else {
      folder->second.entries[change.name] = change.entry;
    }
  }
}

// Rebuilds what follows from the entries alone. It walks from the root, drops names whose inode is
// missing, recounts links and sets parents, then erases the inodes it did not reach. Call it after
// changing entries directly, since ApplyNameChanges updates neither links nor parents.
void TidyTree(MemoryTree* tree) {
  for (auto& [number, node] : tree->inodes) node.links = 0;
  MemoryInode& root = tree->inodes.at(MemoryTree::kRoot);
  root.links = 1;
  root.parent = MemoryTree::kRoot;
  std::set<uint64_t> reached = {MemoryTree::kRoot};
  std::deque<uint64_t> folders = {MemoryTree::kRoot};
  while (!folders.empty()) {
    const uint64_t folder = folders.front();
    folders.pop_front();
    auto& entries = tree->inodes.at(folder).entries;
    for (auto it = entries.begin(); it != entries.end();) {
      auto child = tree->inodes.find(it->second.inode);
      if (child == tree->inodes.end()) {
        // A name of an inode that never was on the disk.
        it = entries.erase(it);
        continue;
      }
      child->second.links++;
      // Each folder is queued once, even if two names lead to it; otherwise its entries would be
      // counted twice, and a loop of folders would never end. The first name found decides the
      // parent.
      if (reached.insert(child->first).second && child->second.kind == MemoryInode::Kind::kFolder) {
        child->second.parent = folder;
        folders.push_back(child->first);
      }
      ++it;
    }
  }
  // Only after the whole walk is it known that no name leads to an inode.
  std::erase_if(tree->inodes, [&](const auto& inode) { return reached.count(inode.first) == 0; });
}

// --- The tree.

bool MemoryHost::IsFolder(uint64_t inode) const {
  // A number that isn't in the tree gives false, so IsDirectory and List can pass on the 0 of a
  // path that leads nowhere.
  auto it = tree_.inodes.find(inode);
  return it != tree_.inodes.end() && it->second.kind == MemoryInode::Kind::kFolder;
}

// The inode has no name and no links yet; the caller must Link it. With a umask of 022, a mode of
// 0666 becomes 0644.
uint64_t MemoryHost::NewInode(MemoryInode::Kind kind, uint32_t mode) {
  const uint64_t number = tree_.next_inode++;
  MemoryInode& node = tree_.inodes[number];
  node.kind = kind;
  node.owner = uid;
  node.group = gid;
  node.mode = mode & ~umask & 07777;
  RecordMade(number);
  return number;
}

// Puts the bare inode in durable_ as it is now, without names or links, as those reach the disk
// through pending_. A caller that sets more fields after NewInode calls this again if they should
// be durable too.
void MemoryHost::RecordMade(uint64_t inode) {
  MemoryInode made = Node(inode);
  made.entries.clear();
  made.links = 0;
  durable_.inodes[inode] = std::move(made);
}

// Changes tree_ alone; the caller queues the change in pending_. An entry with inode 0 removes the
// name. The inode that had the name loses a link and may be dropped.
void MemoryHost::SetEntry(uint64_t folder, const std::string& name, MemoryInode::Entry entry) {
  std::map<std::string, MemoryInode::Entry>& entries = Node(folder).entries;
  auto it = entries.find(name);
  const uint64_t old = it == entries.end() ? 0 : it->second.inode;
  if (entry.inode != 0) {
    MemoryInode& node = Node(entry.inode);
    // Counted before the old inode is released. Setting a name to the inode it already has would
    // otherwise reach zero links and drop the inode in use.
    node.links++;
    if (node.kind == MemoryInode::Kind::kFolder) node.parent = folder;
    entries[name] = entry;
  } else if (it != entries.end()) {
    entries.erase(it);
  }
  if (old != 0) {
    Node(old).links--;
    DropIfUnused(old);
  }
}

// Replaces whatever had the name. The program sees the change at once, the disk only when the
// folder is synced.
void MemoryHost::Link(uint64_t folder, const std::string& name, uint64_t inode) {
  const MemoryInode& parent = Node(folder);
  auto it = parent.entries.find(name);
  // A name that is there keeps its place in the listing, for another inode.
  const MemoryInode::Entry entry = {
      inode, it != parent.entries.end() ? it->second.made : tree_.next_made++};
  SetEntry(folder, name, entry);
  // A group of one change. Rename queues two in one group, and a group reaches durable_ whole or
  // not at all.
  pending_.push_back({{folder, name, entry}});
}

void MemoryHost::Unlink(uint64_t folder, const std::string& name) {
  if (Node(folder).entries.count(name) == 0) return;
  SetEntry(folder, name, {});
  pending_.push_back({{folder, name, {}}});
}

// An inode lives while it has a name or an open descriptor, so an unlinked file can still be read
// and written. Both SetEntry and Close come here, as either may end the last use. The inode must
// still be in the tree.
void MemoryHost::DropIfUnused(uint64_t inode) {
  if (inode == MemoryTree::kRoot || Node(inode).links > 0) return;
  for (const auto& [fd, d] : descriptors_) {
    if (d.inode == inode) return;
  }
  // What was written to it may be on the disk, for a power cut to find.
  gone_[inode] = std::move(Node(inode));
  tree_.inodes.erase(inode);
}

// For a file this brings over the bytes but not the name: a new file whose folder was not synced
// has its contents on the disk and no entry for them.
void MemoryHost::MakeDurable(uint64_t inode, SyncKind kind) {
  const MemoryInode& now = Node(inode);
  MemoryInode& disk = durable_.inodes[inode];
  if (now.kind == MemoryInode::Kind::kFolder) {
    // A folder's data is its names: every change of them, in order.
    std::vector<MemoryNameChanges> left;
    for (MemoryNameChanges& changes : pending_) {
      // One change in this folder takes its whole group along. A rename from folder A to folder B
      // is thus complete on the disk once either is synced, never with just one of its names
      // changed.
      const bool here = std::any_of(changes.begin(), changes.end(),
                                    [&](const MemoryNameChange& c) { return c.folder == inode; });
      if (here) {
        ApplyNameChanges(changes, &durable_);
      } else {
        left.push_back(std::move(changes));
      }
    }
    pending_ = std::move(left);
  } else {
    disk.bytes = now.bytes;
  }
  // After a sync of the data alone, the disk keeps the old owner, group and mode, and CutPower
  // reports the inode as unsynced if they differ.
  if (kind == SyncKind::kDataAndAttributes) {
    disk.owner = now.owner;
    disk.group = now.group;
    disk.mode = now.mode;
  }
}

// The names that led to the inodes in gone_ are now gone from the disk as well, so a power cut can
// no longer bring them back.
void MemoryHost::SyncEverything() {
  durable_ = tree_;
  pending_.clear();
  gone_.clear();
}

// Leaves the host as it is, so a test can cut the power at many points of one run. After WriteFile
// of "abc" with no sync, durable has the inode with no bytes, pending has its name and unsynced
// has an image with "abc".
PowerCut MemoryHost::CutPower() const {
  PowerCut cut;
  cut.durable = durable_;
  // The counters come from the live tree, so that a host started from this one doesn't reuse the
  // number of an inode that is still in pending or unsynced.
  cut.durable.next_inode = tree_.next_inode;
  cut.durable.next_made = tree_.next_made;
  cut.pending = pending_;
  auto note = [&](uint64_t number, const MemoryInode& node) {
    auto disk = durable_.inodes.find(number);
    // A folder is compared by its attributes alone; differences in its names are in pending.
    const bool same = disk != durable_.inodes.end() && node.owner == disk->second.owner &&
                      node.group == disk->second.group && node.mode == disk->second.mode &&
                      (node.kind == MemoryInode::Kind::kFolder || node.bytes == disk->second.bytes);
    if (same) return;
    MemoryInode image = node;
    image.entries.clear();
    image.links = 0;
    cut.unsynced[number] = std::move(image);
  };
  // Dropped inodes count too: if their removal never reached the disk, their old names are still
  // there and lead to these bytes.
  for (const auto& [number, node] : gone_) note(number, node);
  for (const auto& [number, node] : tree_.inodes) note(number, node);
  return cut;
}

HostError MemoryHost::ChangeAttributes(int fd, uint32_t owner, uint32_t group, uint32_t mode) {
  const Descriptor* d = DescriptorOf(fd);
  if (d == nullptr || d->access == Access::kLook) return Errno(EBADF);
  MemoryInode& node = Node(d->inode);
  // GiveTo comes first because it may clear set-id bits; the mode asked for is then set in full.
  GiveTo(node, owner, group);
  node.mode = mode & 07777;
  return HostError();
}

// A lock belongs to a descriptor, so closing that descriptor ends it.
bool MemoryHost::IsLocked(uint64_t inode) const {
  for (const auto& [fd, d] : descriptors_) {
    if (d.locked && d.inode == inode) return true;
  }
  return false;
}

HostFileInfo MemoryHost::InfoOf(uint64_t inode) const {
  const MemoryInode& node = Node(inode);
  HostFileInfo info;
  info.is_directory = node.kind == MemoryInode::Kind::kFolder;
  info.is_regular = node.kind == MemoryInode::Kind::kFile;
  info.is_symlink = node.kind == MemoryInode::Kind::kSymlink;
  info.special = node.special;
  // The first part is the same throughout, so two names have equal identities just when they lead
  // to the same inode.
  info.identity = {1, inode};
  info.size = info.is_directory ? 0 : node.bytes.size();
  info.owner = node.owner;
  info.group = node.group;
  info.mode = node.mode;
  return info;
}

// Success with inode 0 means that the last name is missing but its folder exists: found then says
// where to make it. A name missing earlier on gives ENOENT. If the last name is a followed link to
// nothing, found is the place of the link's target, not of the link.
HostError MemoryHost::Resolve(uint64_t start, const std::string& path, bool follow_last,
                              Found* found) const {
  *found = Found();
  if (path.empty()) return Errno(ENOENT);
  uint64_t current = path[0] == '/' ? MemoryTree::kRoot : start;
  std::deque<std::string> names = NamesOf(path);
  if (path[0] == '/') names.pop_front();
  int links = 0;
  while (!names.empty()) {
    // Checked for every name, the empty one after a final "/" too, so "/f/" gives ENOTDIR when f
    // is a file.
    if (!IsFolder(current)) return Errno(ENOTDIR);
    const std::string name = names.front();
    names.pop_front();
    const bool last = names.empty();
    // An empty name counts as ".", so "a//b" is "a/b". The Found it gives has "." or ".." as its
    // name, which MakeParents and Rename turn down.
    if (name.empty() || name == "." || name == "..") {
      if (name == "..") current = Node(current).parent;
      if (last) *found = {Node(current).parent, name.empty() ? "." : name, current};
      continue;
    }
    const MemoryInode& folder = Node(current);
    auto it = folder.entries.find(name);
    if (it == folder.entries.end()) {
      if (!last) return Errno(ENOENT);
      *found = {current, name, 0};
      return HostError();
    }
    const uint64_t child = it->second.inode;
    const MemoryInode& node = Node(child);
    // A link in the middle of a path is followed whatever follow_last says. With a "/" at the end,
    // the link is no longer last, and so it is followed.
    if (node.kind == MemoryInode::Kind::kSymlink && (!last || follow_last)) {
      if (++links > kMaximumLinks) return Errno(ELOOP);
      std::deque<std::string> text = NamesOf(node.bytes);
      if (!node.bytes.empty() && node.bytes[0] == '/') {
        text.pop_front();
        // A relative link goes on from current, which is still the folder the link is in.
        current = MemoryTree::kRoot;
      }
      if (node.bytes.empty()) return Errno(ENOENT);
      // The link's names go in front of the rest: for "l/x" with l pointing to "a/b", a, b and x
      // are left to walk.
      names.insert(names.begin(), text.begin(), text.end());
      continue;
    }
    if (last) {
      *found = {current, name, child};
      return HostError();
    }
    current = child;
  }
  if (!IsFolder(current)) return Errno(ENOTDIR);
  return HostError();
}

HostError MemoryHost::FolderOf(int folder, uint64_t* inode) const {
  // The working folder is kept as a path and looked up anew in each call, so it fails with ENOENT
  // once that path is gone.
  if (folder == kWorkingFolder) {
    Found found;
    HostError err = Resolve(MemoryTree::kRoot, working_directory, true, &found);
    if (!err.ok()) return err;
    if (found.inode == 0) return Errno(ENOENT);
    if (!IsFolder(found.inode)) return Errno(ENOTDIR);
    *inode = found.inode;
    return HostError();
  }
  const Descriptor* d = DescriptorOf(folder);
  if (d == nullptr) return Errno(EBADF);
  if (!IsFolder(d->inode)) return Errno(ENOTDIR);
  *inode = d->inode;
  return HostError();
}

HostError MemoryHost::ResolveIn(int folder, const std::string& name, bool follow_last,
                                Found* found) const {
  uint64_t start = MemoryTree::kRoot;
  // An absolute name doesn't use folder, so even a closed descriptor does no harm there. An empty
  // name means the folder itself.
  if (name.empty() || name[0] != '/') {
    HostError err = FolderOf(folder, &start);
    if (!err.ok()) return err;
  }
  return Resolve(start, name.empty() ? "." : name, follow_last, found);
}

// For set-up and inspection: a relative path starts at the root here, not in working_directory. An
// error and a missing name both leave inode 0.
MemoryHost::Found MemoryHost::Lookup(const std::string& path, bool follow_last) const {
  Found found;
  if (!Resolve(MemoryTree::kRoot, path, follow_last, &found).ok()) return Found();
  return found;
}

MemoryHost::Found MemoryHost::MakeParents(const std::string& given) {
  std::string path = given;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) SetUpFailed("not an absolute path", path);
  // For "/a/b/f" this makes "/a/b"; a file right under the root needs nothing made.
  if (slash > 0) MakeDirectory(path.substr(0, slash));
  Found found;
  // The last link isn't followed, so what is made at path takes the place of a link there. The
  // path "/" resolves to "." and is turned down.
  if (!Resolve(MemoryTree::kRoot, path, false, &found).ok() || found.name == "." ||
      found.name == "..") {
    SetUpFailed("no place for", path);
  }
  return found;
}

// --- Setting up and looking at it.

void MemoryHost::MakeDirectory(const std::string& path) {
  // Goes down one name at a time, following links and making what is missing. Folders that exist
  // stay as they are, and "a/b" means the same as "/a/b".
  uint64_t current = MemoryTree::kRoot;
  std::string so_far;
  for (const std::string& name : NamesOf(path)) {
    if (name.empty()) continue;
    so_far += "/" + name;
    Found found;
    if (!Resolve(current, name, true, &found).ok()) SetUpFailed("not a folder on the way", so_far);
    if (found.inode == 0) {
      found.inode = NewInode(MemoryInode::Kind::kFolder, 0777);
      Link(found.parent, found.name, found.inode);
    }
    if (!IsFolder(found.inode)) SetUpFailed("not a folder", so_far);
    current = found.inode;
  }
}

// Makes a new inode even when the file exists. Other hard links and open descriptors keep the old
// bytes, while AppendFile changes the inode they share.
void MemoryHost::WriteFile(const std::string& path, const std::string& bytes) {
  Found place = MakeParents(path);
  const uint64_t file = NewInode(MemoryInode::Kind::kFile, 0666);
  // Set after NewInode recorded the inode, so the disk has an empty file until a sync.
  Node(file).bytes = bytes;
  Link(place.parent, place.name, file);
}

void MemoryHost::AppendFile(const std::string& path, const std::string& bytes) {
  Found found = Lookup(path, true);
  if (found.inode == 0 || Node(found.inode).kind != MemoryInode::Kind::kFile) {
    WriteFile(path, bytes);
    return;
  }
  Node(found.inode).bytes.append(bytes);
}

void MemoryHost::MakeSpecialFile(const std::string& path, SpecialFileKind kind) {
  Found place = MakeParents(path);
  const uint64_t file = NewInode(MemoryInode::Kind::kSpecial, 0666);
  Node(file).special = kind;
  // NewInode recorded the inode before its kind of special file was set; without this, the disk
  // would have the wrong one.
  RecordMade(file);
  Link(place.parent, place.name, file);
}

void MemoryHost::MakeSymlink(const std::string& target, const std::string& path) {
  Found place = MakeParents(path);
  const uint64_t link = NewInode(MemoryInode::Kind::kSymlink, 0777);
  Node(link).mode = 0777;  // a symlink's own, whatever the umask
  Node(link).bytes = target;
  // Recorded again with its text, so a link found after a power cut is never an empty one.
  RecordMade(link);
  Link(place.parent, place.name, link);
}

void MemoryHost::MakeHardLink(const std::string& existing, const std::string& path) {
  Found from = Lookup(existing, false);
  // An inode has a single parent for "..", so a folder can't be given a second name. A symlink
  // can: Lookup doesn't follow it.
  if (from.inode == 0 || IsFolder(from.inode)) SetUpFailed("no file to link to", existing);
  Found place = MakeParents(path);
  Link(place.parent, place.name, from.inode);
}

void MemoryHost::SetOwner(const std::string& path, uint32_t owner, uint32_t group) {
  Found found = Lookup(path, false);
  if (found.inode == 0) SetUpFailed("nothing to give an owner", path);
  // This can clear set-id bits, so a test that wants them calls SetMode after SetOwner.
  GiveTo(Node(found.inode), owner, group);
}

void MemoryHost::GiveTo(MemoryInode& node, uint32_t owner, uint32_t group) {
  node.owner = owner;
  node.group = group;
  // As the host does: a file that changes hands loses its set-user-id bit,
  // and its set-group-id bit where that means one (the group may run it).
  if (node.kind == MemoryInode::Kind::kFile) {
    // 06755 becomes 0755, as the group may run the file; 02644 stays, as it may not.
    node.mode &= ~static_cast<uint32_t>(S_ISUID);
    if ((node.mode & S_IXGRP) != 0) node.mode &= ~static_cast<uint32_t>(S_ISGID);
  }
}

void MemoryHost::SetMode(const std::string& path, uint32_t mode) {
  Found found = Lookup(path, false);
  if (found.inode == 0) SetUpFailed("nothing to give a mode", path);
  Node(found.inode).mode = mode & 07777;
}

bool MemoryHost::Exists(const std::string& path) const {
  // The last link isn't followed, so a link to nothing exists here, while IsDirectory and ReadFile
  // look at its target.
  return Lookup(path, false).inode != 0;
}

bool MemoryHost::IsDirectory(const std::string& path) const {
  return IsFolder(Lookup(path, true).inode);
}

std::string MemoryHost::ReadFile(const std::string& path) const {
  const uint64_t inode = Lookup(path, true).inode;
  // A missing file reads like an empty one; Exists tells them apart.
  if (inode == 0 || IsFolder(inode)) return "";
  return Node(inode).bytes;
}

std::vector<std::string> MemoryHost::List(const std::string& path) const {
  std::vector<std::string> names;
  const uint64_t inode = Lookup(path, true).inode;
  if (!IsFolder(inode)) return names;
  // Sorted by name, as the map is; ListFolder gives the order of making instead.
  for (const auto& [name, entry] : Node(inode).entries) names.push_back(name);
  return names;
}

HostError MemoryHost::Info(const std::string& path, bool follow_link, HostFileInfo* info) const {
  Found found;
  HostError err = Resolve(MemoryTree::kRoot, path, follow_link, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  *info = InfoOf(found.inode);
  return HostError();
}

// --- Descriptors.

const MemoryHost::Descriptor* MemoryHost::DescriptorOf(int fd) const {
  auto it = descriptors_.find(fd);
  return it == descriptors_.end() ? nullptr : &it->second;
}

HostError MemoryHost::NewDescriptor(uint64_t inode, Access access, int* fd) {
  *fd = next_fd_++;
  descriptors_[*fd] = {inode, access, false, 0};
  return HostError();
}

HostError MemoryHost::Close(int fd) {
  auto it = descriptors_.find(fd);
  if (it == descriptors_.end()) return Errno(EBADF);
  const uint64_t inode = it->second.inode;
  // Erased first, as DropIfUnused would otherwise find this very descriptor and keep the inode.
  descriptors_.erase(it);
  if (tree_.inodes.count(inode) != 0) DropIfUnused(inode);
  return HostError();
}

// --- The calls.

HostError MemoryHost::OpenFolder(int base, const std::string& path, int* folder) {
  Found found;
  HostError err = ResolveIn(base, path, true, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  if (!IsFolder(found.inode)) return Errno(ENOTDIR);
  return NewDescriptor(found.inode, Access::kRead, folder);
}

HostError MemoryHost::OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) {
  Found found;
  HostError err = ResolveIn(folder, name, false, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  *info = InfoOf(found.inode);
  // Opens whatever has the name, a symlink or a device too, for looking only: ReadAt, Write and
  // Sync refuse it with EBADF. The descriptor serves as the folder of ReadLink or GetEntryInfo
  // with an empty name.
  return NewDescriptor(found.inode, Access::kLook, fd);
}

HostError MemoryHost::ReadLink(int folder, const std::string& name, std::string* text) {
  uint64_t inode = 0;
  if (name.empty()) {
    const Descriptor* d = DescriptorOf(folder);
    if (d == nullptr) return Errno(EBADF);
    inode = d->inode;
    // With an empty name, an entry that is no link gives ENOENT rather than EINVAL, as readlinkat
    // does on Linux.
    if (Node(inode).kind != MemoryInode::Kind::kSymlink) return Errno(ENOENT);
  } else {
    Found found;
    HostError err = ResolveIn(folder, name, false, &found);
    if (!err.ok()) return err;
    if (found.inode == 0) return Errno(ENOENT);
    inode = found.inode;
    if (Node(inode).kind != MemoryInode::Kind::kSymlink) return Errno(EINVAL);
  }
  *text = Node(inode).bytes;
  return HostError();
}

HostError MemoryHost::OpenForReading(int folder, const std::string& name, int* fd,
                                     HostFileInfo* info) {
  Found found;
  HostError err = ResolveIn(folder, name, false, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  const MemoryInode& node = Node(found.inode);
  // A link as the last name is refused, though links on the way to it were followed.
  if (node.kind == MemoryInode::Kind::kSymlink) return Errno(ELOOP);
  if (node.kind == MemoryInode::Kind::kFolder) return HostError::IsADirectory();
  if (node.kind != MemoryInode::Kind::kFile) return HostError::NotRegularFile();
  *info = InfoOf(found.inode);
  return NewDescriptor(found.inode, Access::kRead, fd);
}

HostError MemoryHost::OpenDeviceForWriting(int folder, const std::string& name, int* fd) {
  Found found;
  HostError err = ResolveIn(folder, name, true, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  const MemoryInode& node = Node(found.inode);
  if (node.kind == MemoryInode::Kind::kFolder) return HostError::IsADirectory();
  // A regular file is refused, so nothing already in one can be overwritten through this call.
  if (node.kind == MemoryInode::Kind::kFile) return Errno(EEXIST);
  if (node.special == SpecialFileKind::kSocket) return Errno(ENXIO);
  err = NewDescriptor(found.inode, Access::kWrite, fd);
  // Starts behind what the device was given before, so the bytes of several opens follow one
  // another.
  descriptors_[*fd].offset = node.bytes.size();
  return err;
}

HostError MemoryHost::GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                   HostFileInfo* info) {
  if (name.empty()) {
    // The entry open at folder itself.
    const Descriptor* d = DescriptorOf(folder);
    if (d == nullptr) return Errno(EBADF);
    *info = InfoOf(d->inode);
    return HostError();
  }
  Found found;
  HostError err = ResolveIn(folder, name, follow_link, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  *info = InfoOf(found.inode);
  return HostError();
}

HostError MemoryHost::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  // Emptied before anything can fail, so an error leaves no old entries behind.
  entries->clear();
  uint64_t inode = 0;
  HostError err = FolderOf(folder, &inode);
  if (!err.ok()) return err;
  // In the order they were made, as a disk may list them: never sorted.
  std::vector<std::pair<uint64_t, HostDirEntry>> found;
  for (const auto& [name, entry] : Node(inode).entries) {
    const MemoryInode& node = Node(entry.inode);
    found.push_back({entry.made,
                     {name, node.kind == MemoryInode::Kind::kFolder,
                      node.kind == MemoryInode::Kind::kSymlink}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [made, entry] : found) entries->push_back(std::move(entry));
  return HostError();
}

HostError MemoryHost::CreateTemporary(int folder, const std::string& stem,
                                      const std::string& suffix, std::string* name, int* fd) {
  uint64_t inode = 0;
  HostError err = FolderOf(folder, &inode);
  if (!err.ok()) return err;
  std::string candidate;
  // The counter runs on from call to call, and names already in the folder are skipped.
  do {
    std::string number = std::to_string(next_temporary_++);
    // The number is filled up with zeros to kTemporaryRandomLength digits. The min keeps the
    // subtraction from wrapping round once a number has more digits than that.
    candidate =
        stem +
        std::string(kTemporaryRandomLength - std::min(number.size(), kTemporaryRandomLength), '0') +
        number + suffix;
  } while (Node(inode).entries.count(candidate) != 0);
  const uint64_t file = NewInode(MemoryInode::Kind::kFile, 0666);
  Link(inode, candidate, file);
  NewDescriptor(file, Access::kWrite, fd);
  // While this descriptor is open, RemoveAbandoned leaves the file alone.
  descriptors_[*fd].locked = true;
  *name = candidate;
  return HostError();
}

HostError MemoryHost::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
  *removed = false;
  Found found;
  HostError err = ResolveIn(folder, name, false, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return HostError();
  // A name that is missing, locked or no regular file is no error; removed just stays false.
  if (Node(found.inode).kind != MemoryInode::Kind::kFile || IsLocked(found.inode)) {
    return HostError();
  }
  Unlink(found.parent, found.name);
  *removed = true;
  return HostError();
}

HostError MemoryHost::CopyAttributes(int folder, const std::string& name, int fd,
                                     AttributeCopy* copy) {
  *copy = AttributeCopy();
  const Descriptor* d = DescriptorOf(fd);
  if (d == nullptr) return Errno(EBADF);
  Found found;
  HostError err = ResolveIn(folder, name, false, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  const MemoryInode& old = Node(found.inode);
  // Only a regular file gives its attributes.
  if (old.kind != MemoryInode::Kind::kFile) return HostError();
  copy->owner = old.owner;
  copy->group = old.group;
  MemoryInode& now = Node(d->inode);
  if (now.owner != old.owner || now.group != old.group) {
    // Root may give both; another user only a group of its own, on a file
    // of its own.
    if (uid == kRootUser) {
      GiveTo(now, old.owner, old.group);
    } else {
      copy->why = Errno(EPERM);
      if (now.owner == uid && old.group == gid) GiveTo(now, now.owner, old.group);
    }
    // Compared after the attempt, so these report what the file really has now, whichever branch
    // ran.
    copy->owner_kept = now.owner == old.owner;
    copy->group_kept = now.group == old.group;
  }
  // Comes after GiveTo and takes the permission bits alone: 04755 gives 0755.
  now.mode = old.mode & 0777;
  return HostError();
}

HostError MemoryHost::Rename(int folder, const std::string& from, const std::string& to) {
  Found source, target;
  HostError err = ResolveIn(folder, from, false, &source);
  if (!err.ok()) return err;
  err = ResolveIn(folder, to, false, &target);
  if (!err.ok()) return err;
  if (source.inode == 0) return Errno(ENOENT);
  // A path that ends in "/", "." or ".." has no entry of its own to move.
  if (source.name == "." || source.name == ".." || target.name == "." || target.name == "..") {
    return Errno(EBUSY);
  }
  // Two hard links to one file: nothing changes and both names stay, as rename(2) has it.
  if (target.inode == source.inode) return HostError();
  const bool moving_folder = IsFolder(source.inode);
  if (target.inode != 0) {
    if (IsFolder(target.inode) && !moving_folder) return Errno(EISDIR);
    if (!IsFolder(target.inode) && moving_folder) return Errno(ENOTDIR);
    if (moving_folder && !Node(target.inode).entries.empty()) return Errno(ENOTEMPTY);
  }
  // A folder never goes into itself.
  for (uint64_t up = target.parent; moving_folder; up = Node(up).parent) {
    if (up == source.inode) return Errno(EINVAL);
    if (up == MemoryTree::kRoot) break;
  }
  // The new name first, so that the inode always has one; both names change
  // at once on the disk too.
  const MemoryInode::Entry entry = {source.inode, tree_.next_made++};
  SetEntry(target.parent, target.name, entry);
  SetEntry(source.parent, source.name, {});
  // One group for both names, so that MakeDurable can't bring over just one of them.
  pending_.push_back({{source.parent, source.name, {}}, {target.parent, target.name, entry}});
  return HostError();
}

HostError MemoryHost::Remove(int folder, const std::string& name) {
  Found found;
  HostError err = ResolveIn(folder, name, false, &found);
  if (!err.ok()) return err;
  if (found.inode == 0) return Errno(ENOENT);
  if (IsFolder(found.inode)) return Errno(EISDIR);
  Unlink(found.parent, found.name);
  return HostError();
}

HostError MemoryHost::SyncFolder(int folder) {
  uint64_t inode = 0;
  HostError err = FolderOf(folder, &inode);
  if (!err.ok()) return err;
  // This is what makes files created, renamed or removed in the folder last through a power cut.
  MakeDurable(inode, SyncKind::kDataAndAttributes);
  return HostError();
}

HostError MemoryHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  const Descriptor* d = DescriptorOf(fd);
  if (d == nullptr || d->access != Access::kRead) return Errno(EBADF);
  if (IsFolder(d->inode)) return Errno(EISDIR);
  // With 10 bytes, a read of 4 at 8 gives 2. At or past the end got is 0 with no error, and
  // testing pos first keeps the subtraction from wrapping.
  const std::string& bytes = Node(d->inode).bytes;
  *got = pos >= bytes.size() ? 0 : std::min<uint64_t>(n, bytes.size() - pos);
  if (*got > 0) std::memcpy(buffer, bytes.data() + pos, *got);
  return HostError();
}

HostError MemoryHost::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  const Descriptor* d = DescriptorOf(fd);
  if (d == nullptr || d->access != Access::kRead) return Errno(EBADF);
  if (IsFolder(d->inode)) return Errno(ENODEV);
  if (n == 0) return Errno(EINVAL);
  const std::string& bytes = Node(d->inode).bytes;
  // A copy, so later writes to the file don't show in it. Bytes past the end read as zero: 8
  // mapped over a file of 3 give 3 bytes and 5 zeros. The copy lasts until Unmap.
  auto copy = std::make_unique<uint8_t[]>(n);
  std::memset(copy.get(), 0, n);
  if (pos < bytes.size()) {
    std::memcpy(copy.get(), bytes.data() + pos, std::min<uint64_t>(n, bytes.size() - pos));
  }
  *data = copy.get();
  // The key is taken before copy is emptied, as std::move is only a cast and the assignment comes
  // last.
  mappings_[copy.get()] = std::move(copy);
  return HostError();
}

void MemoryHost::Unmap(const uint8_t* data) {
  mappings_.erase(data);
}

HostError MemoryHost::SeekEnd(int fd, uint64_t* size) {
  const Descriptor* d = DescriptorOf(fd);
  // Reports the size without moving the offset that Write uses.
  if (d == nullptr || d->access == Access::kLook) return Errno(EBADF);
  *size = IsFolder(d->inode) ? 0 : Node(d->inode).bytes.size();
  return HostError();
}

HostError MemoryHost::Write(int fd, const void* data, size_t n) {
  auto it = descriptors_.find(fd);
  if (it == descriptors_.end() || it->second.access != Access::kWrite) return Errno(EBADF);
  std::string& bytes = Node(it->second.inode).bytes;
  Descriptor& d = it->second;
  if (d.offset > bytes.size()) bytes.resize(d.offset, '\0');
  // Overwrites what is there and grows the file for the rest: "XYZ" at 4 in "abcdef" replaces 2
  // bytes and gives "abcdXYZ". All n bytes are taken; there are no short writes.
  bytes.replace(d.offset, std::min<uint64_t>(n, bytes.size() - d.offset),
                static_cast<const char*>(data), n);
  d.offset += n;
  return HostError();
}

HostError MemoryHost::Sync(int fd, SyncKind kind) {
  const Descriptor* d = DescriptorOf(fd);
  if (d == nullptr || d->access == Access::kLook) return Errno(EBADF);
  // Covers the inode alone. A file just created or renamed also needs SyncFolder for its name.
  MakeDurable(d->inode, kind);
  return HostError();
}

}  // namespace freshet
