// The one way a file on the host is replaced: the bulletins, the web page
// and feed, and freshet-view's output all take it.
//
// The new file is written into a temporary file beside the old one,
// ".NAME.<8 letters and digits>.tmp", created exclusively and locked while
// it is written; it gets the old file's permission bits (never set-id or
// sticky bits) and, where the process may, its owner, group and access list;
// it is made durable, its bytes and those attributes alike, and then renamed
// over the old name, so the name is at every moment the old file or the
// complete new one, also after a power cut. A failure, or a signal
// that ends the process, removes the temporary file. Every call is made in
// the folder that the caller opened once, never by a path again.
//
// Only regular files are replaced: a name that is a symlink is replaced by a
// new file (what it leads to is neither read nor changed, and its owner and
// mode are not taken); a FIFO, device, socket or folder there is the
// caller's to refuse (Inspect says what is there).
#ifndef FRESHET_PLATFORM_REPLACING_FILE_H_
#define FRESHET_PLATFORM_REPLACING_FILE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_folder.h"

namespace freshet {

// What stands at a file's name before a new file takes its place.
struct OldFile {
  bool exists = false;
  // The name itself.
  bool is_symlink = false;
  bool is_regular = false;
  bool is_directory = false;
  bool is_special = false;  // a FIFO, device or socket
  // What the name leads to (through a symlink too), when it leads to
  // something: a caller may refuse to replace a file it reads.
  bool leads_to_file = false;
  FileIdentity identity;
};

// Whether candidate is a temporary file of the file name, in the exact form
// that ReplacingFile makes.
bool IsTemporaryOf(const std::string& candidate, const std::string& name);

class ReplacingFile {
 public:
  explicit ReplacingFile(FileSystem& host) : host_(host) {}
  ~ReplacingFile() { Abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // What is at name in folder now.
  static HostError Inspect(FileSystem& host, int folder, const std::string& name, OldFile* old);

  // Starts the new file for name in folder (which must stay open until
  // Replace or Abandon): removes the temporary files of name that a killed
  // process left, creates a new one and, when old is a regular file, gives
  // it old's attributes; *kept says what of the owner and group could be
  // kept. On failure nothing is left.
  HostError Begin(int folder, const std::string& name, const OldFile& old, AttributeCopy* kept);
  // Tries what Begin does, for a check: creates the temporary file as Begin
  // would, gives it old's attributes, and removes it again. The temporary
  // files that a killed process left are left as they are: the try changes
  // nothing. *kept says what of the owner and group a new file would keep.
  HostError Try(int folder, const std::string& name, const OldFile& old, AttributeCopy* kept);
  HostError Write(const void* data, size_t n);
  // Makes what was written durable, and the attributes Begin gave: a
  // rename that outlasts a power cut must find them on the disk.
  HostError Sync();
  // Puts the new file in the old one's place and closes it. The rename is
  // durable once its folder is synced (SyncFolders).
  HostError Replace();
  // Both.
  HostError Commit();
  // Removes the new file; the old one stays as it was.
  void Abandon();

  bool is_open() const { return fd_ >= 0; }
  const std::string& temporary_name() const { return temporary_; }

 private:
  void RemoveLeftovers(int folder, const std::string& name);
  // The temporary file created, with old's attributes.
  HostError Create(int folder, const std::string& name, const OldFile& old, AttributeCopy* kept);

  FileSystem& host_;
  int folder_ = -1;
  std::string name_;
  std::string temporary_;
  int fd_ = -1;
};

// Makes the renames in these folders durable: each one synced once (the same
// folder reached under two paths counts once), going on past a failure. The
// result for each folder, in their order.
std::vector<HostError> SyncEachFolder(FileSystem& host, const std::vector<HostFolder>& folders);
// The same, with the first failure returned and *failed set to that folder's
// path.
HostError SyncFolders(FileSystem& host, const std::vector<HostFolder>& folders,
                      std::string* failed);

}  // namespace freshet

#endif  // FRESHET_PLATFORM_REPLACING_FILE_H_
