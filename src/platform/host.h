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

#include "common/calendar.h"
#include "common/host_error.h"
#include "common/local_time.h"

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

// What a file is that is neither a regular file, a folder nor a symlink.
enum class SpecialFileKind {
  kNone,  // a regular file, a folder or a symlink
  kFifo,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
};

struct HostFileInfo {
  bool is_directory = false;
  bool is_regular = false;
  SpecialFileKind special = SpecialFileKind::kNone;
  FileIdentity identity;
  uint64_t size = 0;
  // Only when the name itself was looked at (GetEntryInfo without following).
  bool is_symlink = false;
  uint32_t owner = 0;
  uint32_t group = 0;
};

// A temporary file's unguessable part (see Host::CreateTemporary): this many
// letters and digits.
constexpr size_t kTemporaryRandomLength = 8;

// A folder descriptor that stands for the working directory: a path given
// with it is taken as it is, absolute or from the working directory.
constexpr int kWorkingFolder = -100;

// How far a path may lead from the folder it is taken in.
enum class Reach {
  // Wherever its symlinks lead.
  kAnywhere,
  // Never out of the folder: a symlink or ".." that leads out of it, or a
  // link into /proc's descriptors, fails with HostError::LeavesFolder().
  kBeneath,
};

// What CopyAttributes could give the new file of the old one's owner and
// group (their ids).
struct AttributeCopy {
  bool owner_kept = true;
  bool group_kept = true;
  uint32_t owner = 0;
  uint32_t group = 0;
  // The host's reason when one of them could not be kept.
  HostError why;
};

// The process's rights.
struct ProcessIdentity {
  uint32_t uid = 0;  // real
  uint32_t gid = 0;
  uint32_t euid = 0;  // effective
  uint32_t egid = 0;
  // Started with more rights than the user who started it (a set-user-id or
  // set-group-id program, or file capabilities).
  bool secure = false;
  // Holds capabilities in its effective set (root does).
  bool capable = false;
};

// A user account of the host.
struct Account {
  std::string name;  // "" for a user id that no account has
  uint32_t uid = 0;
  uint32_t gid = 0;  // the account's primary group
};

class Host {
 public:
  virtual ~Host() = default;

  // --- Files and folders. fd values are the host's. A call that takes a
  // folder takes the descriptor of a folder opened with OpenFolder (or
  // kWorkingFolder) and a path or a name inside it: the folder stays the one
  // that was opened, whatever happens to its path afterwards, so that what
  // was checked is what is used.
  // Opens the folder at path, taken in base, for the calls below; closed with
  // Close.
  virtual HostError OpenFolder(int base, const std::string& path, Reach reach, int* folder) = 0;
  // Opens a regular file for reading, without ever blocking: a FIFO, a
  // device or a socket is refused (HostError::NotRegularFile()). *info is
  // the file that was opened.
  virtual HostError OpenForReading(int folder, const std::string& path, Reach reach, int* fd,
                                   HostFileInfo* info) = 0;
  // Opens what path leads to (through symlinks) for writing into it as it
  // is, when it is what cannot be replaced: a FIFO or a device. Never
  // blocks: a FIFO that no process reads fails with ENXIO (and so does a
  // socket). Nothing is created or truncated: a folder is refused with
  // HostError::IsADirectory(), a regular file (a name that changed since it
  // was looked at) with EEXIST. Writes to it then wait as any writer's do.
  virtual HostError OpenDeviceForWriting(int folder, const std::string& path, int* fd) = 0;
  // What the name in folder is: the name itself (a symlink is a symlink), or
  // with follow_link what it leads to.
  virtual HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                 HostFileInfo* info) = 0;
  // The entries of the folder, in no particular order.
  virtual HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) = 0;
  // Creates a new file "<stem><random><suffix>" in folder with a name no one
  // can guess (*name), exclusively (0666 less the umask), and holds a lock
  // on it until it is closed, so that RemoveAbandoned leaves it alone. Until
  // it is renamed or removed, it is removed when a signal ends the process;
  // the folder must stay open until then.
  virtual HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                                    std::string* name, int* fd) = 0;
  // Removes the regular file name in folder when no process holds a lock on
  // it: a temporary file left by a process that was killed. *removed tells.
  virtual HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) = 0;
  // Gives the file open at fd the permission bits of the regular file name
  // in folder and, where the process may, its owner, group and access list;
  // *copy says what of the owner and group was kept.
  virtual HostError CopyAttributes(int folder, const std::string& name, int fd,
                                   AttributeCopy* copy) = 0;
  // Reads up to n bytes at position pos; *got is what came back (0 at the end).
  virtual HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) = 0;
  // Maps n bytes of the file open at fd, from position pos, for reading
  // (*data), without copying them: a page is read when it is first looked
  // at. Past the end of a file that shrinks while it is mapped, the bytes
  // read as zeros; a page that cannot be read does too, and MappingFailure
  // then tells. A host (or a file system) that cannot map files fails with
  // ENODEV, one out of address space with ENOMEM.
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
  // Renames the entry from to the name to, in the same folder.
  virtual HostError Rename(int folder, const std::string& from, const std::string& to) = 0;
  virtual HostError Remove(int folder, const std::string& name) = 0;
  // Makes the renames in a folder durable.
  virtual HostError SyncFolder(int folder) = 0;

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

  // --- Identity.
  virtual ProcessIdentity Identity() = 0;
  // The account of that name, or of that user id (an account without a name
  // when no account has the id).
  virtual HostError FindAccount(const std::string& name, Account* account) = 0;
  virtual HostError AccountOfUser(uint32_t uid, Account* account) = 0;
  // Takes the account's user, its primary group and its supplementary groups
  // for good: once done, the process cannot get its old rights back.
  virtual HostError BecomeAccount(const Account& account) = 0;

  // --- Clock.
  virtual CivilDate Today() = 0;
  // The local date and time, with the local offset from UTC.
  virtual LocalTime Now() = 0;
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
  // Which file standard error is (to know the journal by).
  virtual HostError ErrorStreamIdentity(FileIdentity* identity) = 0;
  // Waits up to ms for a key; true (and the key used up) when one came.
  virtual bool WaitForKey(int64_t ms) = 0;
  // Waits for as long as it takes for one key at the terminal on standard
  // input, read raw: no echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z
  // come as bytes rather than as signals. The terminal's modes are restored
  // afterwards, and also however the process ends during the wait. The first
  // byte of the key (the rest of an arrow key's bytes is used up with it), or
  // -1 when none can come: standard input is not a terminal, its input
  // ended, or a signal asked the process to end.
  virtual int ReadRawKey() = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_H_
