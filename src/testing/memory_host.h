// A host whose files and directories live in memory.
//
// For the unit tests of the phases: nothing touches the disk, and a test can
// set up any tree of files in a few lines. Paths are absolute host paths
// ("/board/c/WILDCAT/ALLFILES.DAT"; "." and ".." are taken by the name
// alone, as for a tree without links); names are compared exactly, as on a
// Linux disk. Files behave as on POSIX: a file that is removed or replaced
// while it is open stays readable through its descriptor, a write goes to
// the end of what the descriptor wrote so far, a rename over a file replaces
// it. A directory lists its entries in the order they were made, not sorted:
// a real directory promises no order either, and code that needs one must
// sort. Failures are the host's errno values (ENOENT, ENOTDIR, EEXIST,
// EISDIR, EBADF).
//
// Only the files: wrap the MemoryHost in a TestHost for an environment, a
// fake date, clock and screen.
#ifndef FRESHET_TESTING_MEMORY_HOST_H_
#define FRESHET_TESTING_MEMORY_HOST_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace freshet {

class MemoryHost : public FileSystem {
 public:
  MemoryHost();

  // --- Setting up and looking at the tree. Parents are made as needed.
  // Gives the file these bytes as a new file that takes the old one's place:
  // a descriptor open on the old file keeps reading the old bytes.
  void WriteFile(const std::string& path, const std::string& bytes);
  // Adds bytes at the end of the file in place, as another program writing
  // to it: a descriptor open on it sees them. Makes the file when it is not
  // there.
  void AppendFile(const std::string& path, const std::string& bytes);
  // A FIFO, device or socket: there, but not a regular file. What is written
  // into it (OpenDeviceForWriting) is kept, as ReadFile shows.
  void MakeSpecialFile(const std::string& path, SpecialFileKind kind = SpecialFileKind::kFifo);
  void MakeDirectory(const std::string& path);
  bool Exists(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  // The file's bytes; "" for a file that is not there.
  std::string ReadFile(const std::string& path) const;
  // The names in a directory, sorted.
  std::vector<std::string> List(const std::string& path) const;
  // Descriptors open now (files and folders).
  size_t open_descriptors() const { return open_.size() + folders_.size(); }

  std::string working_directory = "/";

  // Folders are taken by their paths alone: there are no symlinks in
  // memory, so a path leaves its folder only through "..".
  HostError OpenFolder(int base, const std::string& path, Reach reach, int* folder) override;
  HostError OpenForReading(int folder, const std::string& path, Reach reach, int* fd,
                           HostFileInfo* info) override;
  // Every FIFO in memory has a reader.
  HostError OpenDeviceForWriting(int folder, const std::string& path, int* fd) override;
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override;
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override;
  // Names the temporary files "<stem>00000001<suffix>", "<stem>00000002<suffix>",
  // ...; a temporary file is locked until its descriptor is closed.
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override;
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override;
  // Files in memory have no owner or permission bits: nothing to copy.
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override;
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  // A copy of the bytes, taken when the mapping is made: in memory, neither a
  // shrinking file nor a failing page exists.
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t*) override { return HostError(); }
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t*, size_t) override {}
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd) override;
  HostError Close(int fd) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError Remove(int folder, const std::string& name) override;
  HostError SyncFolder(int folder) override;
  HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override;
  HostError GetFileInfo(const std::string& path, HostFileInfo* info) override;
  HostError WorkingDirectory(std::string* path) override;
  // There are no symlinks in memory: the path itself, when it is there.
  HostError RealPath(const std::string& path, std::string* resolved) override;

 private:
  // A file: its bytes, its inode number, whether it is a regular file.
  struct Node {
    std::string bytes;
    uint64_t inode = 0;
    bool regular = true;
    SpecialFileKind special = SpecialFileKind::kNone;
  };
  using Contents = std::shared_ptr<Node>;
  struct OpenFile {
    Contents contents;
    bool locked = false;
  };

  Contents NewNode(const std::string& bytes, bool regular);
  bool IsLocked(const Contents& contents) const;

  // The error of reaching path's parent directory: ENOENT when a directory on
  // the way is missing, ENOTDIR when one is a file; ok() when it is there.
  HostError ParentError(const std::string& path) const;

  // Notes when a new entry was made (its place in its directory's listing).
  void Made(const std::string& path) { made_.emplace(path, next_made_++); }

  std::map<std::string, Contents> files_;
  std::set<std::string> directories_;
  // When each file and directory was made.
  std::map<std::string, uint64_t> made_;
  uint64_t next_made_ = 0;
  // The path of a folder (or kWorkingFolder's path), "" when fd is no folder.
  std::string FolderPath(int folder) const;
  // The path of name in folder.
  std::string PathIn(int folder, const std::string& name) const;

  std::map<int, OpenFile> open_;
  std::map<int, std::string> folders_;
  std::map<const uint8_t*, std::unique_ptr<uint8_t[]>> mappings_;
  int next_fd_ = 3;
  uint64_t next_inode_ = 1;
  int next_temporary_ = 1;
};

}  // namespace freshet

#endif  // FRESHET_TESTING_MEMORY_HOST_H_
