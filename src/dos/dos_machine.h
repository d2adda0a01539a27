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
#include "platform/folder_walk.h"

namespace freshet {

// The problem of a failed call of the machine.
inline Problem ProblemOf(const DosFailure& failure, std::string action, std::string what) {
  return {std::move(action), std::move(what),    failure.dos_name,
          failure.host_path, failure.host_error, failure.reason};
}

// A DOS name resolved to the host: found one name at a time beneath its
// drive's folder (platform/folder_walk.h), the folders on the way open.
struct ResolvedName {
  int drive = 0;  // 1 = A:
  // The entry as the name leads to it: the drive's folder as FRESHET_DRIVES
  // writes it and the names as found on the disk (it may not exist yet).
  std::string host_path;
  std::string parent_path;    // the folder that holds it, the same way
  std::string entry_name;     // its name in that folder ("" for the folder itself)
  bool exists = false;        // the entry is there (a symlink that leads nowhere too)
  bool is_directory = false;  // it is, or leads to, a folder
  // Where it really is: the folder that holds it (for a name that ends at a
  // folder, that folder), open, and its way from the root folder.
  WalkPlace folder;
  // What the entry itself is, when it exists.
  HostFileInfo info;
  // What it leads to through its symlinks (the entry itself when it is
  // none), and why that could not be followed when it could not.
  WalkEntry target;
  HostError target_error;
};

class DosMachine {
 public:
  // The machine's drives are the host's files; its settings
  // (FRESHET_DRIVES, FRESHET_PATH) come from the environment. observer,
  // when given, sees every folder and link that the machine's walks pass
  // (to the drives' folders, and to each name), and may refuse one: the
  // name is then not found, with the observer's reason.
  DosMachine(FileSystem& files, Environment& environment, WalkObserver* observer = nullptr);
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
  // FRESHET_DRIVES is unset or empty: drive C: is the host's root folder.
  bool drives_unset() const { return drives_unset_; }

  // The current drive: 1 = A:.
  int current_drive() const { return current_drive_; }
  // Whether the working directory lies under a mapped drive's folder, and
  // the working directory itself (as the host gives it, without symlinks).
  bool working_directory_mapped() const { return cwd_mapped_; }
  const std::string& working_directory() const { return cwd_; }
  // The host folder of a mapped drive with its symlinks resolved ("/" for
  // the root); "" for a drive not mapped.
  std::string RealDriveFolder(int drive) const;
  // The same as FRESHET_DRIVES writes it (without a trailing "/").
  std::string MappedDriveFolder(int drive) const;
  // A mapped drive's folder as the walk from the root folder reached it
  // (every link on FRESHET_DRIVES's path followed; not open when it did not
  // get there), what the walk passed on the way (the drive's folder last),
  // and why it did not get there (ok() when it did).
  const WalkPlace& DrivePlace(int drive) const;
  const std::vector<WalkStep>& DriveWay(int drive) const;
  HostError DriveProblem(int drive) const;
  // For each mapped drive whose folder is not there (a slip in
  // FRESHET_DRIVES): "drive C: is mapped to /srv/bbs/C, which is not there
  // (No such file or directory)".
  std::vector<std::string> MissingDriveFolders() const;
  // The current directory of a drive (0 = the current drive): its name
  // without drive and leading backslash, in capitals. Fails with invalid
  // drive for a drive that is not mapped, path not found when the working
  // directory lies under no mapped drive.
  DosError CurrentDirectory(int drive, std::string* directory) const;

  // Opens a file that a name resolved to, for reading: what it leads to,
  // and never out of the mapped drives' folders once reads_beneath is set
  // (HostError::LeavesFolder()).
  HostError OpenResolved(const ResolvedName& file, int* fd, HostFileInfo* info);
  // The folder that holds a resolved name, when it lies beneath its drive's
  // folder (HostError::LeavesFolder() when a symlink led out of it).
  HostError ParentBeneath(const ResolvedName& name, HostFolder* folder);
  // Set for a run with more rights than the board's owner: a board file
  // reached through a link out of every mapped drive's folder is refused
  // (access denied); one in another drive's folder is read.
  void set_reads_beneath(bool beneath) { reads_beneath_ = beneath; }
  bool reads_beneath() const { return reads_beneath_; }

  // A folder of the host named by a host path (the web page's, say), not a
  // DOS name: followed from the root folder (a relative path from the
  // working directory) by the machine's own walk, which its observer sees.
  HostError WalkToHostFolder(const std::string& path, WalkPlace* folder);

  // FRESHET_PATH; nullopt when the machine has no PATH variable.
  std::optional<std::string> PathVariable() const;

  // Resolves a DOS name ("C:\BBS\X.BBS", "\X\Y.DAT", "Y.DAT"): each name
  // looked up without regard to case in the folder reached before it (a
  // last name that matches nothing keeps its spelling), symlinks on the way
  // followed, and a last one followed as far as it leads (target). Fails
  // with invalid drive, path not found (a directory on the way is missing or
  // is a file), or the DOS error of the host's own failure.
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
    std::string root;  // host directory, without a trailing slash ("" = "/")
    // Its folder, reached from the root folder, and what the walk passed.
    WalkPlace folder;
    std::vector<WalkStep> way;
    HostError missing;  // why the walk did not reach it
  };
  // A folder of a DOS name's way: its name as found, and where it is.
  struct Level {
    std::string name;
    WalkPlace place;
  };
  struct ReadFile {
    FileIdentity identity;
    std::string dos_name;
  };
  void ReadDriveMap();
  // A walk over the machine's files, from its root folder, seen by its
  // observer.
  FolderWalk Walk() const;
  // Walks from the root folder to the drive's folder.
  void OpenDrive(Drive& drive);
  // The drive's folder, walked to again when the first walk did not get
  // there.
  HostError DriveFolder(int drive, WalkPlace* folder);
  // Whether place lies beneath the drive's folder, or any mapped drive's.
  bool BeneathDrive(int drive, const WalkPlace& place) const;
  bool BeneathSomeDrive(const WalkPlace& place) const;
  void FindCurrentDirectory();
  // The folders from the drive's folder down to the working directory.
  HostError CurrentLevels(std::vector<Level>* levels);
  // The host path of the folders, as the name leads to them.
  std::string ShownPath(int drive, const std::vector<Level>& levels) const;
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
  WalkObserver* const observer_;
  std::array<Drive, 27> drives_;  // 1 = A: ... 26 = Z:
  // The root folder, which every drive's way starts from.
  WalkPlace root_;
  std::string drive_map_problem_;
  std::string drive_map_detail_;
  bool drives_unset_ = false;
  int current_drive_ = 3;
  bool cwd_mapped_ = false;
  std::string cwd_;
  // The working directory's place on the current drive, as host names, and
  // its folders once opened.
  std::vector<std::string> cwd_components_;
  std::vector<Level> cwd_levels_;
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
