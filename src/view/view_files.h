// Reading a bulletin and writing the viewer's output.
#ifndef FRESHET_VIEW_VIEW_FILES_H_
#define FRESHET_VIEW_VIEW_FILES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/plain_files.h"

namespace freshet {

// The largest bulletin that is shown: far more than any board writes (a
// bulletin of every upload the store can hold is a few megabytes), and small
// enough that showing one stays within a few times its size in memory.
inline constexpr size_t kMaxBulletinBytes = 64 * 1024 * 1024;
inline constexpr size_t kBytesPerMebibyte = 1024 * 1024;

// Reads the bulletin at path: a regular file of at most kMaxBulletinBytes.
// A FIFO, device or socket is refused without being read, and never holds
// the viewer up. On failure returns false and sets error to the reason, one
// line without the path: the system's words ("No such file or directory"),
// "a FIFO, not a regular file" or "larger than 64 MiB, the most ...".
bool ReadBulletinFile(const std::string& path, std::string* bytes, std::string* error);

// The last component of path ("DISP/NEWFILES.BBS" gives "NEWFILES.BBS").
std::string BaseName(const std::string& path);

// Where the viewer's output goes: standard output, or a file that takes its
// place only when complete. The renderers append to pending(); Flush writes
// it out once it has grown, so the output never needs to be held whole.
class ViewOutput {
 public:
  // To standard output, until OpenFile.
  ViewOutput() = default;

  // Writes into a new temporary file that replaces path at Finish.
  int OpenFile(const std::string& path);
  std::string* pending() { return &pending_; }
  // Writes the pending bytes when they are many, or when now is set.
  int Flush(bool now = false);
  // Writes the rest; a file then takes its place.
  int Finish();

 private:
  bool to_file_ = false;
  PlainReplacingFile file_;
  std::string pending_;
};

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_FILES_H_
