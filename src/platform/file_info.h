// What the host says of a file or a folder, and the values that the file
// calls share (platform/folders.h, platform/open_files.h).
#ifndef FRESHET_PLATFORM_FILE_INFO_H_
#define FRESHET_PLATFORM_FILE_INFO_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host_error.h"

namespace freshet {

struct HostDirEntry {
  std::string name;
  // What the entry itself is: a symlink is neither a folder nor a file.
  bool is_directory = false;
  bool is_symlink = false;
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
  // Only when the name itself was looked at (GetEntryInfo without following,
  // OpenEntry).
  bool is_symlink = false;
  uint32_t owner = 0;
  uint32_t group = 0;
  // The permission bits with the set-user-id, set-group-id and sticky bits
  // (07777).
  uint32_t mode = 0;
};

// A temporary file's unguessable part (see Folders::CreateTemporary): this
// many letters and digits.
constexpr size_t kTemporaryRandomLength = 8;

// A folder descriptor that stands for the working directory: a path given
// with it is taken as it is, absolute or from the working directory.
constexpr int kWorkingFolder = -100;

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

}  // namespace freshet

#endif  // FRESHET_PLATFORM_FILE_INFO_H_
