// A host whose files and folders live in memory: a small inode file system.
//
// For the unit tests: nothing touches the disk, a test sets up any tree in a
// few lines, and it runs in microseconds without root. The tree is a plain
// value (MemoryTree): inodes by number, each a regular file, a folder, a
// symlink or a FIFO, device or socket, with its owner, group and mode bits;
// a folder maps names to inode numbers, so a file may have several names
// (hard links). A tree can be copied and compared.
//
// Beside the tree that the program sees, the host keeps what is on the disk:
// the durable tree, which only the calls that make things durable on Linux
// change. Sync with SyncKind::kData copies an inode's bytes (its data and
// size), with kDataAndAttributes its mode, owner and group too (fsync); the
// sync of a folder (SyncFolder, or Sync on a folder) makes the changes of
// its names durable. Every change of names (a new name, a removal, a rename)
// is kept, in order, until its folder's sync makes it durable; a rename is
// one change, both of its names at once, as Linux makes it atomic (one
// across folders is made durable by the sync of either). A new
// inode is on the disk as it was made (no bytes, the owner and mode it was
// made with) once a durable name leads to it; no sync of a file makes its
// name durable. CutPower says what a power cut at this moment would find
// (testing/power_cut.h makes the disks it may leave), and a host made over a
// tree is the machine started again on that disk. The setup calls below
// change only what the program sees, as another program that has not synced
// yet; SyncEverything makes it all durable, as sync(1) does. Descriptors are
// the process's own, each on one inode, as on the host: a folder's stays on
// that folder whatever becomes of its name, a file that is removed or
// replaced while it is open stays readable through it, a descriptor opened
// only to look at an entry (OpenEntry) can be neither read nor written.
//
// Paths are taken as the host takes them: a symlink's text from the folder
// that holds it (an absolute one from the root), "." and ".." by the folders
// themselves, at most 40 links in one path. A new file gets 0666 less the
// umask, a new folder 0777 less it, both owned by uid and gid; CopyAttributes
// gives the permission bits (never set-id or sticky bits), and the owner and
// group where the process may (root: both; another user: a group that is its
// own, on a file it owns). Permissions are kept, not enforced. A folder lists
// its entries in the order they were made, not sorted: a real folder
// promises no order either, and code that needs one must sort. Failures are
// the host's errno values (ENOENT, ENOTDIR, EEXIST, EISDIR, EBADF, ELOOP,
// EINVAL).
//
// Only the files: wrap the MemoryHost in a TestHost for an environment, a
// fake date, clock and screen.
#ifndef FRESHET_TESTING_MEMORY_HOST_H_
#define FRESHET_TESTING_MEMORY_HOST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace freshet {

struct MemoryInode {
  enum class Kind { kFile, kFolder, kSymlink, kSpecial };
  // A name in a folder: the inode it stands for, and when it was made (its
  // place in the folder's listing).
  struct Entry {
    uint64_t inode = 0;
    uint64_t made = 0;
    bool operator==(const Entry&) const = default;
  };

  Kind kind = Kind::kFile;
  SpecialFileKind special = SpecialFileKind::kNone;
  // A file's bytes, a symlink's text, what was written into a device.
  std::string bytes;
  // A folder's entries, and the folder it lies in (the root's is itself).
  std::map<std::string, Entry> entries;
  uint64_t parent = 0;
  // How many names it has.
  uint32_t links = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;  // permission, set-id and sticky bits (07777)

  bool operator==(const MemoryInode&) const = default;
};

struct MemoryTree {
  static constexpr uint64_t kRoot = 1;
  std::map<uint64_t, MemoryInode> inodes;
  uint64_t next_inode = kRoot + 1;
  uint64_t next_made = 0;

  bool operator==(const MemoryTree&) const = default;
};

// One name of a folder changed: what it stands for after the change (inode
// 0: the name is gone).
struct MemoryNameChange {
  uint64_t folder = 0;
  std::string name;
  MemoryInode::Entry entry;
  bool operator==(const MemoryNameChange&) const = default;
};
// The names one call changes, all at once: one for a new name or a removal,
// two for a rename.
using MemoryNameChanges = std::vector<MemoryNameChange>;

// Gives the changed names their new entries in tree (in a folder it holds).
// Link counts and folders' parents are left as they are: TidyTree makes them
// right.
void ApplyNameChanges(const MemoryNameChanges& changes, MemoryTree* tree);
// Keeps only what a walk from the root reaches (an inode that no name leads
// to is gone, as a file system's check removes it), and counts each inode's
// names and gives each folder its parent anew.
void TidyTree(MemoryTree* tree);

// What a power cut at one moment finds on the disk, and what may or may not
// have reached it.
struct PowerCut {
  // What was made durable, with the inode numbers in use then.
  MemoryTree durable;
  // The changes of names since their folder's last sync, in order.
  std::vector<MemoryNameChanges> pending;
  // Each inode whose bytes or attributes differ from its durable ones, as
  // the program last saw it (one removed since too): bytes and attributes
  // only, a folder's entries being in pending.
  std::map<uint64_t, MemoryInode> unsynced;

  bool operator==(const PowerCut&) const = default;
};

class MemoryHost : public FileSystem {
 public:
  // An empty disk: the root folder alone.
  MemoryHost();
  // The machine started on this disk, all of it durable, nothing open.
  explicit MemoryHost(const MemoryTree& disk);

  // Who the process is, for what it makes and the owners it may give, and
  // its umask.
  uint32_t uid = 1000;
  uint32_t gid = 1000;
  uint32_t umask = 022;
  // The folder kWorkingFolder stands for.
  std::string working_directory = "/";

  // --- Setting up and looking at the tree, by host paths. Parents are made
  // as needed; a last name that is a symlink is the symlink itself, except
  // where said.
  // Gives the file these bytes as a new file that takes the old one's place:
  // a descriptor open on the old file keeps reading the old bytes.
  void WriteFile(const std::string& path, const std::string& bytes);
  // Adds bytes at the end of the file in place (through a symlink), as
  // another program writing to it: a descriptor open on it sees them. Makes
  // the file when it is not there.
  void AppendFile(const std::string& path, const std::string& bytes);
  // A FIFO, device or socket: there, but not a regular file. What is written
  // into it (OpenDeviceForWriting) is kept, as ReadFile shows.
  void MakeSpecialFile(const std::string& path, SpecialFileKind kind = SpecialFileKind::kFifo);
  void MakeDirectory(const std::string& path);
  // A symlink at path whose text is target.
  void MakeSymlink(const std::string& target, const std::string& path);
  // A second name for the file at existing.
  void MakeHardLink(const std::string& existing, const std::string& path);
  void SetOwner(const std::string& path, uint32_t owner, uint32_t group);
  void SetMode(const std::string& path, uint32_t mode);
  // Whether there is an entry at path (a symlink that leads nowhere too).
  bool Exists(const std::string& path) const;
  // Whether path leads to a folder.
  bool IsDirectory(const std::string& path) const;
  // The bytes of the file path leads to; "" when it leads to no file.
  std::string ReadFile(const std::string& path) const;
  // The names in the folder path leads to, sorted.
  std::vector<std::string> List(const std::string& path) const;
  // What the entry at path is (follow_link: what it leads to).
  HostError Info(const std::string& path, bool follow_link, HostFileInfo* info) const;
  // Descriptors open now (files and folders).
  size_t open_descriptors() const { return descriptors_.size(); }
  // The tree as it stands.
  const MemoryTree& tree() const { return tree_; }

  // --- What is on the disk.
  // Makes everything durable, as sync(1) does.
  void SyncEverything();
  // What a power cut now would find (testing/power_cut.h).
  PowerCut CutPower() const;
  // Gives the file open at fd this owner, group and mode at once, as
  // fchown and fchmod do: for a test that plants a fault in how a program
  // calls the host.
  HostError ChangeAttributes(int fd, uint32_t owner, uint32_t group, uint32_t mode);

  HostError OpenFolder(int base, const std::string& path, int* folder) override;
  HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) override;
  HostError ReadLink(int folder, const std::string& name, std::string* text) override;
  HostError OpenForReading(int folder, const std::string& name, int* fd,
                           HostFileInfo* info) override;
  // Every FIFO in memory has a reader.
  HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) override;
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override;
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override;
  // Names the temporary files "<stem>00000001<suffix>", "<stem>00000002<suffix>",
  // ...; a temporary file is locked until its descriptor is closed.
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override;
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override;
  // Files in memory have no access lists: the mode, owner and group only.
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError Remove(int folder, const std::string& name) override;
  HostError SyncFolder(int folder) override;

  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  // A copy of the bytes, taken when the mapping is made: in memory, neither a
  // shrinking file nor a failing page exists.
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t*) override { return HostError(); }
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t*, size_t) override {}
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  // Makes the bytes durable, with kDataAndAttributes the mode, owner and
  // group too; on a folder, the changes of its names (as SyncFolder).
  HostError Sync(int fd, SyncKind kind) override;
  HostError Close(int fd) override;

 private:
  // How a descriptor was opened: to look at an entry and walk from it
  // (O_PATH), to read, or to write.
  enum class Access { kLook, kRead, kWrite };
  struct Descriptor {
    uint64_t inode = 0;
    Access access = Access::kLook;
    bool locked = false;
    uint64_t offset = 0;  // where the next write goes
  };
  // Where a path led: the folder that holds its last name, the name, and
  // the inode it stands for (0 when there is none).
  struct Found {
    uint64_t parent = 0;
    std::string name;
    uint64_t inode = 0;
  };

  // The folder a call is made in: kWorkingFolder's, or the descriptor's.
  HostError FolderOf(int folder, uint64_t* inode) const;
  // Follows path from the folder start (an absolute path from the root),
  // every symlink on the way followed, and the last one too with
  // follow_last.
  HostError Resolve(uint64_t start, const std::string& path, bool follow_last, Found* found) const;
  // The same from a call's folder.
  HostError ResolveIn(int folder, const std::string& name, bool follow_last, Found* found) const;
  // The same for a setup helper: from the root.
  Found Lookup(const std::string& path, bool follow_last) const;
  // Makes the folders of path's parent; the folder that holds its last name.
  Found MakeParents(const std::string& path);
  HostFileInfo InfoOf(uint64_t inode) const;
  MemoryInode& Node(uint64_t inode) { return tree_.inodes.at(inode); }
  const MemoryInode& Node(uint64_t inode) const { return tree_.inodes.at(inode); }
  bool IsFolder(uint64_t inode) const;
  // Changes the owner and group, as chown does.
  static void GiveTo(MemoryInode& node, uint32_t owner, uint32_t group);
  // A new inode of the process's own, with mode bits less the umask: on the
  // disk as it is made, once a durable name leads to it.
  uint64_t NewInode(MemoryInode::Kind kind, uint32_t mode);
  // What the inode is on the disk when it is made (a symlink's text and a
  // special file's kind are part of that).
  void RecordMade(uint64_t inode);
  // Gives the name in folder to inode (a new entry, or the old one's place).
  void Link(uint64_t folder, const std::string& name, uint64_t inode);
  // Takes the name away; its inode goes once nothing holds it.
  void Unlink(uint64_t folder, const std::string& name);
  // Sets the name's entry (inode 0: removes it), counting the inodes' names;
  // the change is kept for the folder's sync by the caller.
  void SetEntry(uint64_t folder, const std::string& name, MemoryInode::Entry entry);
  void DropIfUnused(uint64_t inode);
  // Makes the inode's bytes durable (kind: and its attributes); a folder's
  // name changes.
  void MakeDurable(uint64_t inode, SyncKind kind);
  bool IsLocked(uint64_t inode) const;
  HostError NewDescriptor(uint64_t inode, Access access, int* fd);
  const Descriptor* DescriptorOf(int fd) const;

  MemoryTree tree_;
  // What is on the disk; the changes of names not yet on it; the last state
  // of each inode that is gone from tree_ (its bytes may be on the disk).
  MemoryTree durable_;
  std::vector<MemoryNameChanges> pending_;
  std::map<uint64_t, MemoryInode> gone_;
  std::map<int, Descriptor> descriptors_;
  std::map<const uint8_t*, std::unique_ptr<uint8_t[]>> mappings_;
  int next_fd_ = 3;
  int next_temporary_ = 1;
};

}  // namespace freshet

#endif  // FRESHET_TESTING_MEMORY_HOST_H_
