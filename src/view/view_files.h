// Reading a bulletin and writing the viewer's output.
#ifndef FRESHET_VIEW_VIEW_FILES_H_
#define FRESHET_VIEW_VIEW_FILES_H_

#include <cstddef>
#include <memory>
#include <string>

#include "common/host_error.h"
#include "view/viewer_host.h"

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
bool ReadBulletinFile(ViewerHost& viewer, const std::string& path, std::string* bytes,
                      std::string* error);

// The last component of path ("DISP/NEWFILES.BBS" gives "NEWFILES.BBS").
std::string BaseName(const std::string& path);

// Where the viewer's output goes: standard output, or a file that takes its
// place only when complete. The renderers append to pending(); Flush writes
// it out once it has grown, so the output never needs to be held whole.
class ViewOutput {
 public:
  // To standard output, until OpenFile.
  explicit ViewOutput(ViewerHost& viewer) : viewer_(viewer) {}

  // Writes into the output file at path (ViewerOutputFile), which takes its
  // place at Finish. *owner: see ViewerOutputFile::Open.
  HostError OpenFile(const std::string& path, uint32_t* owner = nullptr);
  std::string* pending() { return &pending_; }
  // Writes the pending bytes when they are many, or when now is set.
  HostError Flush(bool now = false);
  // Writes the rest; a file then takes its place.
  HostError Finish();

 private:
  ViewerHost& viewer_;
  std::unique_ptr<ViewerOutputFile> file_;
  std::string pending_;
};

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_FILES_H_
