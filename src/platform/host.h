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

struct HostFileInfo {
  bool is_directory = false;
  bool is_regular = false;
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
  virtual HostError OpenForReading(const std::string& path, int* fd) = 0;
  // Creates a new file that did not exist (for a bulletin's temporary file).
  virtual HostError CreateNew(const std::string& path, int* fd) = 0;
  // Reads up to n bytes at position pos; *got is what came back (0 at the end).
  virtual HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) = 0;
  // The file's length (a seek to its end).
  virtual HostError SeekEnd(int fd, uint64_t* size) = 0;
  virtual HostError Write(int fd, const void* data, size_t n) = 0;
  // Makes what was written durable before the file takes an old one's place.
  virtual HostError Sync(int fd) = 0;
  virtual HostError Close(int fd) = 0;
  virtual HostError Rename(const std::string& from, const std::string& to) = 0;
  virtual HostError Remove(const std::string& path) = 0;

  // --- Directories.
  virtual HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) = 0;
  virtual HostError GetFileInfo(const std::string& path, HostFileInfo* info) = 0;
  virtual HostError WorkingDirectory(std::string* path) = 0;

  // --- Environment.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // --- Clock.
  virtual CivilDate Today() = 0;
  // A steady clock, in milliseconds.
  virtual int64_t NowMilliseconds() = 0;
  virtual void SleepMilliseconds(int64_t ms) = 0;

  // --- Terminal.
  virtual bool OutputIsTerminal() = 0;
  virtual bool InputIsTerminal() = 0;
  // Rows of the terminal (0 when unknown).
  virtual int TerminalRows() = 0;
  // Whether the terminal shows colour (NO_COLOR unset, TERM set and not "dumb").
  virtual bool TerminalHasColour() = 0;
  // Raw keys without echo while the screen is drawn; restores the terminal.
  virtual void BeginScreen() = 0;
  virtual void EndScreen() = 0;
  virtual void WriteOutput(const std::string& bytes) = 0;
  // Waits up to ms for a key; true (and the key used up) when one came.
  virtual bool WaitForKey(int64_t ms) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_H_
