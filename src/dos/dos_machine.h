// The emulated DOS machine: drive letters mapped to host directories, the
// current drive and directory, DOS names resolved without regard to case, and
// the table of open DOS handles.
//
// FRESHET_DRIVES maps letters to host directories ("C=/srv/bbs/c;D=/cdrom");
// unset or empty it is "C=/". The current drive and directory come from the
// process's working directory. FRESHET_PATH is the machine's PATH variable.
#ifndef FRESHET_DOS_DOS_MACHINE_H_
#define FRESHET_DOS_DOS_MACHINE_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace freshet {

// A DOS name resolved to the host.
struct ResolvedName {
  std::string host_path;    // the entry itself (may not exist yet)
  std::string parent_path;  // the host directory that holds it
  std::string entry_name;   // its name in that directory ("" for a drive's root)
  bool exists = false;
  bool is_directory = false;
};

class DosMachine {
 public:
  explicit DosMachine(Host& host);

  Host& host() { return host_; }

  // Empty when FRESHET_DRIVES was understood; otherwise what is wrong with it.
  const std::string& drive_map_problem() const { return drive_map_problem_; }

  // The current drive: 1 = A:.
  int current_drive() const { return current_drive_; }
  // The current directory of a drive (0 = the current drive): its name
  // without drive and leading backslash, in capitals. Returns a DOS error
  // (15 for a drive that is not mapped, 3 when the working directory lies
  // under no mapped drive), 0 on success.
  int CurrentDirectory(int drive, std::string* directory) const;

  // FRESHET_PATH; nullopt when the machine has no PATH variable.
  std::optional<std::string> PathVariable() const;

  // Resolves a DOS name ("C:\BBS\X.BBS", "\X\Y.DAT", "Y.DAT"). Returns 0, or
  // the DOS error: 15 invalid drive, 3 path not found (a directory on the way
  // is missing or is a file), or the host's own error.
  int Resolve(std::string_view dos_name, ResolvedName* out);

  // The entries of the directory named in pattern whose names match its last
  // component (which may hold the wildcards * and ?). Directories count only
  // when include_directories is set. Returns 0 or the DOS error.
  int FindMatches(std::string_view pattern, bool include_directories,
                  std::vector<HostDirEntry>* matches);

  // --- The handle table. DOS handles 5 to 19 are the program's own.
  static constexpr int kFirstHandle = 5;
  static constexpr int kHandleCount = 15;
  // Opens a host file for reading; returns the DOS error or 0 and *handle.
  int OpenHandle(const std::string& host_path, int16_t* handle);
  int CloseHandle(int16_t handle);
  bool IsOpen(int16_t handle) const;
  // The DOS file pointer of an open handle.
  uint64_t position(int16_t handle) const;
  void set_position(int16_t handle, uint64_t position);
  int FileLength(int16_t handle, uint64_t* length);
  // Reads at position *at (nullptr: at the handle's file pointer) and moves the
  // file pointer past what was read. Served from a bounded read-ahead window,
  // which gives the same bytes and the same end as reading the host file
  // directly.
  int Read(int16_t handle, const uint64_t* at, uint8_t* buffer, size_t n, size_t* got) {
    // The scan reads every record through here: a read that the window holds
    // is served without a call.
    unsigned i = static_cast<unsigned>(handle - kFirstHandle);
    if (i < static_cast<unsigned>(kHandleCount) && files_[i].open && n > 0) {
      OpenFile& f = files_[i];
      uint64_t pos = at != nullptr ? *at : f.position;
      if (pos >= f.window_start && pos + n <= f.window_start + f.window_length) {
        std::memcpy(buffer, f.window.get() + (pos - f.window_start), n);
        f.position = pos + n;
        *got = n;
        return 0;
      }
    }
    return ReadThroughHost(handle, at, buffer, n, got);
  }

  // The DOS error for a host errno value.
  static int DosErrorFor(int err);

 private:
  struct Drive {
    bool mapped = false;
    std::string root;  // host directory, without a trailing slash ("" = "/")
  };
  struct OpenFile {
    bool open = false;
    int fd = -1;
    uint64_t position = 0;
    std::unique_ptr<uint8_t[]> window;
    uint64_t window_start = 0;
    size_t window_length = 0;
  };

  int ReadThroughHost(int16_t handle, const uint64_t* at, uint8_t* buffer, size_t n, size_t* got);
  void ReadDriveMap();
  void FindCurrentDirectory();
  int FindEntry(const std::string& directory, std::string_view name, HostDirEntry* found);
  OpenFile* File(int16_t handle);
  const OpenFile* File(int16_t handle) const;

  Host& host_;
  std::array<Drive, 27> drives_;  // 1 = A: ... 26 = Z:
  std::string drive_map_problem_;
  int current_drive_ = 3;
  bool cwd_mapped_ = false;
  // The working directory's place on the current drive, as host names.
  std::vector<std::string> cwd_components_;
  std::array<OpenFile, kHandleCount> files_;
};

// Whether a name matches a DOS pattern (* and ?), without regard to case.
bool DosNameMatches(std::string_view pattern, std::string_view name);
// DOS compares names with letters folded to capitals.
bool DosNamesEqual(std::string_view a, std::string_view b);

}  // namespace freshet

#endif  // FRESHET_DOS_DOS_MACHINE_H_
