// The emulated DOS machine: drive letters mapped to host directories, the
// current drive and directory, DOS names resolved without regard to case, the
// files that the run reads, and (dos/file_handles.h) the table of open DOS
// handles.
//
// FRESHET_DRIVES maps letters to host directories ("C=/srv/bbs/c;D=/cdrom");
// unset or empty it is "C=/". The current drive and directory come from the
// process's working directory. FRESHET_PATH is the machine's PATH variable.
#ifndef FRESHET_DOS_DOS_MACHINE_H_
#define FRESHET_DOS_DOS_MACHINE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_codes.h"
#include "common/status.h"
#include "dos/dos_failure.h"
#include "dos/file_handles.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace freshet {

// The problem of a failed call of the machine.
inline Problem ProblemOf(const DosFailure& failure, std::string action, std::string what) {
  return {std::move(action), std::move(what),    failure.dos_name,
          failure.host_path, failure.host_error, failure.reason};
}

// A DOS name resolved to the host.
struct ResolvedName {
  int drive = 0;            // 1 = A:
  std::string host_path;    // the entry itself (may not exist yet)
  std::string parent_path;  // the host directory that holds it
  std::string entry_name;   // its name in that directory ("" for a drive's root)
  // The directory that holds it, from the drive's folder ("" for the
  // drive's folder itself).
  std::string relative_parent;
  bool exists = false;
  bool is_directory = false;

  // The entry from the drive's folder.
  std::string RelativePath() const {
    return relative_parent.empty() ? entry_name : relative_parent + "/" + entry_name;
  }
};

class DosMachine {
 public:
  // The machine's drives are the host's files; its settings
  // (FRESHET_DRIVES, FRESHET_PATH) come from the environment.
  DosMachine(FileSystem& files, Environment& environment);
  ~DosMachine();
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  FileSystem& files() { return host_; }
  // FRESHET_DRIVES as the environment gives it.
  std::optional<std::string> DriveMapVariable() const;

  // Empty when FRESHET_DRIVES was understood; otherwise what is wrong with it,
  // as the screen shows it, and with the entry it is about.
  const std::string& drive_map_problem() const { return drive_map_problem_; }
  const std::string& drive_map_detail() const { return drive_map_detail_; }

  // The current drive: 1 = A:.
  int current_drive() const { return current_drive_; }
  // Whether the working directory lies under a mapped drive's folder, and
  // the working directory itself (with its symlinks resolved).
  bool working_directory_mapped() const { return cwd_mapped_; }
  const std::string& working_directory() const { return cwd_; }
  // The host folder of a mapped drive with its symlinks resolved ("/" for
  // the root); "" for a drive not mapped.
  std::string RealDriveFolder(int drive) const;
  // For each mapped drive whose folder is not there (a slip in
  // FRESHET_DRIVES): "drive C: is mapped to /srv/bbs/C, which is not there
  // (No such file or directory)".
  std::vector<std::string> MissingDriveFolders() const;
  // The current directory of a drive (0 = the current drive): its name
  // without drive and leading backslash, in capitals. Fails with invalid
  // drive for a drive that is not mapped, path not found when the working
  // directory lies under no mapped drive.
  DosError CurrentDirectory(int drive, std::string* directory) const;

  // The drive's folder opened on the host (*folder stays the machine's): the
  // folder that every file on the drive is opened from.
  HostError DriveFolder(int drive, int* folder);
  // Opens a file that a name resolved to, for reading: from its drive's
  // folder, and never out of it once reads_beneath is set.
  HostError OpenResolved(const ResolvedName& file, int* fd, HostFileInfo* info);
  // Opens the folder that holds a resolved name, beneath its drive's folder:
  // a symlink that leads out of the drive fails (HostError::LeavesFolder()),
  // one that stays inside is followed.
  HostError OpenParentBeneath(const ResolvedName& name, int* folder);
  // Set for a run with more rights than the board's owner: a board file
  // reached through a link out of its drive is refused (access denied).
  void set_reads_beneath(bool beneath) { reads_beneath_ = beneath; }
  bool reads_beneath() const { return reads_beneath_; }

  // FRESHET_PATH; nullopt when the machine has no PATH variable.
  std::optional<std::string> PathVariable() const;

  // Resolves a DOS name ("C:\BBS\X.BBS", "\X\Y.DAT", "Y.DAT"). Fails with
  // invalid drive, path not found (a directory on the way is missing or is a
  // file), or the DOS error of the host's own failure.
  DosError Resolve(std::string_view dos_name, ResolvedName* out);

  // The entries of the directory named in pattern whose names match its last
  // component (which may hold the wildcards * and ?). Directories count only
  // when include_directories is set.
  DosError FindMatches(std::string_view pattern, bool include_directories,
                       std::vector<HostDirEntry>* matches);

  // --- The handle table (dos/file_handles.h). Opens the file that
  // dos_name resolved to, for reading: *handle. A name that leads to no file
  // is not found; a directory, a FIFO, a device or a socket is access denied.
  // The file counts as one that the run reads.
  DosError OpenHandle(const ResolvedName& file, std::string_view dos_name, int16_t* handle);
  FileHandles& handles() { return handles_; }
  const FileHandles& handles() const { return handles_; }

  // --- The files that the run reads (MAKEWILD.DAT, ALLFILES.DAT, the
  // configuration file, the RIP header): none of them may ever be written,
  // whatever name leads to it.
  void NoteFileRead(const FileIdentity& identity, std::string_view dos_name);
  // Notes the file that dos_name names, when there is one.
  void NoteFileRead(std::string_view dos_name);
  // The DOS name under which the run reads the file, or nullptr.
  const std::string* ReadAs(const FileIdentity& identity) const;

  // What the last failed call was about; its error is kNone when no call has
  // failed yet.
  const DosFailure& last_failure() const { return last_failure_; }

 private:
  struct Drive {
    bool mapped = false;
    std::string root;       // host directory, without a trailing slash ("" = "/")
    std::string real_root;  // the same with its symlinks resolved
    int folder = -1;        // real_root opened, once a file on the drive is
    HostError missing;      // why root could not be resolved (not there)
  };
  struct ReadFile {
    FileIdentity identity;
    std::string dos_name;
  };
  void ReadDriveMap();
  void FindCurrentDirectory();
  HostError FindEntry(const std::string& directory, std::string_view name, HostDirEntry* found);
  // Opens relative (a folder, or with for_reading a file to read) beneath
  // the drive's folder; a path through a symlink that the host's check
  // refuses (an absolute one) is opened again by where it really leads, as
  // long as that is inside the drive.
  HostError OpenBeneathDrive(int drive, const std::string& relative, const std::string& host_path,
                             bool for_reading, int* fd, HostFileInfo* info);
  // Records a failure and returns its error.
  DosError Fail(DosError error, std::string_view dos_name, const std::string& host_path,
                HostError host_error = HostError(), std::string reason = "");
  // Why a drive letter leads nowhere: "drive D: is not mapped
  // (FRESHET_DRIVES=...)".
  std::string UnmappedDrive(char letter) const;
  DosError FailOnHost(HostError host_error, std::string_view dos_name,
                      const std::string& host_path);

  FileSystem& host_;
  Environment& environment_;
  std::array<Drive, 27> drives_;  // 1 = A: ... 26 = Z:
  std::string drive_map_problem_;
  std::string drive_map_detail_;
  int current_drive_ = 3;
  bool cwd_mapped_ = false;
  std::string cwd_;
  // The working directory's place on the current drive, as host names.
  std::vector<std::string> cwd_components_;
  std::vector<ReadFile> read_files_;
  bool reads_beneath_ = false;
  DosFailure last_failure_;
  FileHandles handles_;
};

// The letter of a drive number (1 = A).
inline char DriveLetter(int drive) {
  return static_cast<char>('A' - 1 + drive);
}

// Whether a name matches a DOS pattern (* and ?), without regard to case.
bool DosNameMatches(std::string_view pattern, std::string_view name);
// DOS compares names with letters folded to capitals.
bool DosNamesEqual(std::string_view a, std::string_view b);

}  // namespace freshet

#endif  // FRESHET_DOS_DOS_MACHINE_H_
