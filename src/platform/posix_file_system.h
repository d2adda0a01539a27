// The real host's files: Linux (or any POSIX system).
#ifndef FRESHET_PLATFORM_POSIX_FILE_SYSTEM_H_
#define FRESHET_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace freshet {

// Carries out the program's file operations with POSIX calls on raw descriptors, which the caller
// owns and ends with Close. Names are looked up relative to an open folder, or to the current
// directory for kWorkingFolder. Once a signal has asked the process to end, opens, reads, writes
// and renames fail with EINTR, while Remove and Close still work so that a run can tidy up.
class PosixFileSystem : public FileSystem {
 public:
  HostError OpenFolder(int base, const std::string& path, int* folder) override;
  HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) override;
  HostError ReadLink(int folder, const std::string& name, std::string* text) override;
  HostError OpenForReading(int folder, const std::string& name, int* fd,
                           HostFileInfo* info) override;
  HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) override;
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override;
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override;
  // On success the file is exclusively locked through *fd and stays registered for cleanup until
  // Rename or Remove succeeds on it.
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override;
  // Returns success with *removed false for a missing name, a symlink, a non-regular file or one
  // another process has locked.
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override;
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError Remove(int folder, const std::string& name) override;
  HostError SyncFolder(int folder) override;

  // Success with *got below n means the file ended there; on an error *got is left unset.
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  // In platform/posix_mapping.cc.
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t* data) override;
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t* data, size_t n) override;
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd, SyncKind kind) override;
  HostError Close(int fd) override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_FILE_SYSTEM_H_
