// What a stat of the host says, in the program's terms.
#ifndef FRESHET_PLATFORM_POSIX_FILE_INFO_H_
#define FRESHET_PLATFORM_POSIX_FILE_INFO_H_

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_info.h"

namespace freshet {

// Turns errno and stat results into the program's own error, identity and file-info values.
// LastError reads errno when it is called, so it must come before a close that could overwrite it.
inline HostError LastError() {
  return HostError::FromErrno(errno);
}

// An inode number is unique only within its device, so both are needed.
inline FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

inline HostFileInfo InfoOf(const struct stat& st) {
  HostFileInfo info;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.is_symlink = S_ISLNK(st.st_mode);
  if (S_ISFIFO(st.st_mode)) info.special = SpecialFileKind::kFifo;
  if (S_ISCHR(st.st_mode)) info.special = SpecialFileKind::kCharacterDevice;
  if (S_ISBLK(st.st_mode)) info.special = SpecialFileKind::kBlockDevice;
  if (S_ISSOCK(st.st_mode)) info.special = SpecialFileKind::kSocket;
  info.identity = IdentityOf(st);
  info.size = static_cast<uint64_t>(st.st_size);
  info.owner = st.st_uid;
  info.group = st.st_gid;
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 gives 0644.
  info.mode = st.st_mode & 07777;
  return info;
}

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_FILE_INFO_H_
