// The host's folders and the entries in them.
//
// fd values are the host's. Every call takes the descriptor of a folder
// (opened with OpenFolder or OpenEntry, or kWorkingFolder) and a name in it:
// the folder stays the one that was opened, whatever happens to its path
// afterwards, so that what was checked is what is used. A path of more than
// one name is the business of platform/folder_walk.h, which follows it one
// entry at a time. Every call returns the host's reason for a failure (ok()
// on success); platform/errno_map.h turns it into the DOS machine's terms.
#ifndef FRESHET_PLATFORM_FOLDERS_H_
#define FRESHET_PLATFORM_FOLDERS_H_

#include <string>
#include <vector>

#include "common/host_error.h"
#include "platform/file_info.h"

namespace freshet {

class Folders {
 public:
  virtual ~Folders() = default;

  // Opens the folder at path, taken in base as the host takes a path
  // (through symlinks), for the calls below; closed with OpenFiles::Close.
  // For the root folder and for tests: the program's own paths are
  // followed by the walk.
  virtual HostError OpenFolder(int base, const std::string& path, int* folder) = 0;
  // Opens the entry name of folder itself, never following a link: a
  // folder, a symlink, a file, a FIFO or a device as it is, for nothing but
  // to be looked at and walked from (nothing is read or written, no device
  // is opened, no FIFO waited for). *info is what was opened. A folder's
  // descriptor serves for every call here; a symlink's for ReadLink.
  // kWorkingFolder with "/" opens the root folder.
  virtual HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) = 0;
  // The text of the symlink name in folder; with name "", of the symlink
  // open at folder (opened with OpenEntry). EINVAL for what is no symlink.
  virtual HostError ReadLink(int folder, const std::string& name, std::string* text) = 0;
  // Opens the regular file name in folder for reading, without ever
  // blocking and without following a symlink there (ELOOP): a FIFO, a device
  // or a socket is refused (HostError::NotRegularFile()). *info is the file
  // that was opened.
  virtual HostError OpenForReading(int folder, const std::string& name, int* fd,
                                   HostFileInfo* info) = 0;
  // Opens what name leads to (through symlinks: /dev/stdout is one) for
  // writing into it as it is, when it is what cannot be replaced: a FIFO or
  // a device. Never blocks: a FIFO that no process reads fails with ENXIO
  // (and so does a socket). Nothing is created or truncated: a folder is
  // refused with HostError::IsADirectory(), a regular file (a name that
  // changed since it was looked at) with EEXIST. Writes to it then wait as
  // any writer's do.
  virtual HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) = 0;
  // What the name in folder is: the name itself (a symlink is a symlink), or
  // with follow_link what it leads to. "." is the folder itself.
  virtual HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                 HostFileInfo* info) = 0;
  // The entries of the folder, in no particular order, without "." and "..".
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
  // Renames the entry from to the name to, in the same folder.
  virtual HostError Rename(int folder, const std::string& from, const std::string& to) = 0;
  virtual HostError Remove(int folder, const std::string& name) = 0;
  // Makes the renames in a folder durable.
  virtual HostError SyncFolder(int folder) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_FOLDERS_H_
