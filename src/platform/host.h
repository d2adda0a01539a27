// The host operating system, as the program sees it.
//
// Everything that the program asks of Linux goes through this one interface:
// files and directories, the environment, the clock, the terminal. The DOS
// machine that the program runs on is built on top of it, so a test can put a
// host of its own underneath (platform/host_wrapper.h): one that fails a
// chosen call, or one that keeps its files in memory.
//
// File and directory calls return a HostError, the host's reason for a
// failure (ok() on success); platform/errno_map.h turns it into the DOS
// machine's terms.
#ifndef FRESHET_PLATFORM_HOST_H_
#define FRESHET_PLATFORM_HOST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_error.h"

namespace freshet {

struct HostDirEntry {
  std::string name;
  bool is_directory = false;
};

// Which file a name leads to: two names lead to the same file (through a
// hard link, a symlink, "..", another drive mapped to the same folder) when
// they have the same identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct HostFileInfo {
  bool is_directory = false;
  bool is_regular = false;
  FileIdentity identity;
  uint64_t size = 0;
};

struct CivilDate {
  int year = 1900;  // the full year
  int month = 1;
  int day = 1;
};

class Host {
 public:
  virtual ~Host() = default;

  // --- Files. fd values are the host's; paths are host paths.
  // Opens a regular file for reading, without ever blocking: a FIFO, a
  // device or a socket is refused (HostError::NotRegularFile()). *info is
  // the file that was opened.
  virtual HostError OpenForReading(const std::string& path, int* fd, HostFileInfo* info) = 0;
  // Creates a new file "<directory>/<stem><random><suffix>" with a name no
  // one can guess, exclusively (0666 less the umask), and holds a lock on it
  // until it is closed, so that RemoveAbandoned leaves it alone. Until it is
  // renamed or removed, it is removed when a signal ends the process.
  virtual HostError CreateTemporary(const std::string& directory, const std::string& stem,
                                    const std::string& suffix, std::string* path, int* fd) = 0;
  // Removes the file at path when no process holds a lock on it: a
  // temporary file left by a process that was killed. *removed tells.
  virtual HostError RemoveAbandoned(const std::string& path, bool* removed) = 0;
  // Gives the file open at fd the permission bits of the file at from_path
  // and, where the process may, its owner, group and access list.
  virtual HostError CopyAttributes(const std::string& from_path, int fd) = 0;
  // Reads up to n bytes at position pos; *got is what came back (0 at the end).
  virtual HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) = 0;
  // Maps n bytes of the file open at fd, from position pos, for reading
  // (*data), without copying them: a page is read when it is first looked
  // at. Past the end of a file that shrinks while it is mapped, the bytes
  // read as zeros; a page that cannot be read does too, and MappingFailure
  // then tells. A host (or a file system) that cannot map files fails with
  // ENODEV.
  virtual HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) = 0;
  // The failure to read a page of the mapping at data, once it has been
  // looked at (EIO); ok() when there was none.
  virtual HostError MappingFailure(const uint8_t* data) = 0;
  // Ends the mapping that starts at data.
  virtual void Unmap(const uint8_t* data) = 0;
  // Lets the n bytes of a mapping at data go from memory (they are read
  // again if they are looked at again): a reader that has passed them keeps
  // its memory small.
  virtual void ReleasePages(const uint8_t* data, size_t n) = 0;
  // The file's length (a seek to its end).
  virtual HostError SeekEnd(int fd, uint64_t* size) = 0;
  virtual HostError Write(int fd, const void* data, size_t n) = 0;
  // Makes what was written durable before the file takes an old one's place.
  virtual HostError Sync(int fd) = 0;
  virtual HostError Close(int fd) = 0;
  virtual HostError Rename(const std::string& from, const std::string& to) = 0;
  virtual HostError Remove(const std::string& path) = 0;
  // Makes the renames in a directory durable.
  virtual HostError SyncDirectory(const std::string& path) = 0;

  // --- Directories.
  virtual HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) = 0;
  // The file that path leads to (through symlinks).
  virtual HostError GetFileInfo(const std::string& path, HostFileInfo* info) = 0;
  // The working directory, with every symlink resolved.
  virtual HostError WorkingDirectory(std::string* path) = 0;
  // The path with every symlink, "." and ".." resolved.
  virtual HostError RealPath(const std::string& path, std::string* resolved) = 0;

  // --- Environment.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // --- Clock.
  virtual CivilDate Today() = 0;
  // A steady clock, in milliseconds.
  virtual int64_t NowMilliseconds() = 0;
  virtual void SleepMilliseconds(int64_t ms) = 0;

  // --- Signals. The number of the signal that asked the process to end (0
  // while none has). Once one has, every file call fails with EINTR, so that
  // the run ends along its normal path.
  virtual int PendingSignal() = 0;

  // --- Terminal.
  virtual bool OutputIsTerminal() = 0;
  virtual bool InputIsTerminal() = 0;
  // Rows and columns of the terminal (0 when unknown).
  virtual int TerminalRows() = 0;
  virtual int TerminalColumns() = 0;
  // Keys raw and without echo when standard input is a terminal, for as
  // long as the screen is up; `drawing` when the screen is drawn on the
  // terminal at standard output (whose colours are then reset however the
  // process ends). EndScreen restores the terminal.
  virtual void BeginScreen(bool drawing) = 0;
  virtual void EndScreen() = 0;
  // Standard output, and standard error.
  virtual HostError WriteOutput(const std::string& bytes) = 0;
  virtual void WriteError(const std::string& text) = 0;
  // Waits up to ms for a key; true (and the key used up) when one came.
  virtual bool WaitForKey(int64_t ms) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_H_
