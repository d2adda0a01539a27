// What freshet-view asks of the host: a narrow slice of Host.
//
// The viewer reads one bulletin and writes one output, by host paths: no
// drive map, no DOS machine. It needs only what is here: a whole regular
// file read by its path, what a path leads to, a walk along a path (for the
// lookup without regard to case), an output file that replaces the old one
// when complete, standard output and standard error, the terminal and its
// raw key wait, the environment, and whether a signal asked it to end.
// Every path is followed one entry at a time (platform/folder_walk.h), a
// relative one from the working directory. Everything goes through the Host
// it is made over: PosixHost in the program, the test hosts in its tests.
//
// Run by root (or with any right beyond an ordinary account's), the viewer
// is no one's deputy: its walks follow no link that root does not own
// (platform/walk_rules.h), it writes no output into a FIFO, a device or a
// socket (standard output itself aside), and it replaces no output file
// that another account owns, so that what it wrote stays root's.
#ifndef FRESHET_VIEW_VIEWER_HOST_H_
#define FRESHET_VIEW_VIEWER_HOST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_walk.h"
#include "platform/host.h"
#include "platform/host_folder.h"
#include "platform/replacing_file.h"
#include "platform/walk_rules.h"

namespace freshet {

struct ViewerRead {
  HostError error;  // the host's reason (IsADirectory() for a folder)
  // Not a regular file: what it is, when that could be told
  // (SpecialFileKind::kNone when not).
  bool not_regular = false;
  SpecialFileKind kind = SpecialFileKind::kNone;
  bool too_large = false;  // holds more than the limit
  bool ok() const { return error.ok() && !not_regular && !too_large; }
};

class ViewerHost {
 public:
  explicit ViewerHost(const Host& host);
  ViewerHost(const ViewerHost&) = delete;
  ViewerHost& operator=(const ViewerHost&) = delete;

  // --- Files, by host path: absolute, or from the working directory.
  // Reads the whole regular file at path, at most max_bytes of it. Anything
  // but a regular file is refused without being read, and never opened in a
  // way that could block (a FIFO without a writer); a file that holds more
  // than max_bytes, or grows past them while it is read, is refused as
  // too_large. Unless ok(), bytes is left empty.
  ViewerRead ReadWholeFile(const std::string& path, size_t max_bytes, std::string* bytes);
  // What path leads to, through symlinks.
  HostError LookAt(const std::string& path, HostFileInfo* info);
  // The entry that path names (every link on the way followed, and the last
  // one too with follow_last), names matched as match says.
  HostError Follow(const std::string& path, NameMatch match, bool follow_last, WalkEntry* end);
  // A walk over the viewer's files, and where it starts for path: the root
  // folder for an absolute path, the working directory for any other.
  FolderWalk Walk();
  // Whether the viewer has more rights than an ordinary account (root).
  bool privileged() const { return privileged_; }
  HostError StartWalk(FolderWalk* walk, const std::string& path, WalkPlace* start);

  // --- Standard output and standard error, the terminal, the environment.
  HostError WriteOutput(const std::string& bytes) { return host_.terminal.WriteOutput(bytes); }
  void WriteError(const std::string& text) { host_.errors.WriteError(text); }
  bool OutputIsTerminal() { return host_.terminal.OutputIsTerminal(); }
  bool InputIsTerminal() { return host_.terminal.InputIsTerminal(); }
  // One key, read raw (see Terminal::ReadRawKey); -1 when none can come.
  int ReadRawKey() { return host_.terminal.ReadRawKey(); }
  std::optional<std::string> GetEnv(const std::string& name) {
    return host_.environment.GetEnv(name);
  }
  // The signal that asked the viewer to end, 0 while none has.
  int PendingSignal() { return host_.signals.PendingSignal(); }

 private:
  friend class ViewerOutputFile;
  const Host host_;
  const bool privileged_;
  TrustedLinksOnly root_links_;
};

// The file that --output names, written as it grows. A regular file (or a
// name not there yet) takes the one replace path the bulletins take
// (platform/replacing_file.h): a temporary file beside it, in its folder
// opened once, that gets the old file's permission bits (never a set-id
// bit), owner, group and access list where the process may, and takes the
// old file's place only when complete and durable; the folder is synced
// after the rename. Not committed, it is removed, also when a signal ends
// the process. Where the name leads to a FIFO or a device (/dev/null,
// /dev/stdout), which cannot be replaced, the bytes are written into it.
class ViewerOutputFile {
 public:
  explicit ViewerOutputFile(ViewerHost& viewer)
      : viewer_(viewer), host_(viewer.host_.files), file_(viewer.host_.files) {}
  ~ViewerOutputFile() { Abandon(); }
  ViewerOutputFile(const ViewerOutputFile&) = delete;
  ViewerOutputFile& operator=(const ViewerOutputFile&) = delete;

  // A folder there is refused with HostError::IsADirectory(). A privileged
  // viewer refuses a FIFO, device or socket (HostError::NotRegularFile())
  // and a file of another account's (HostError::FromErrno(EPERM); *owner is
  // then its owner).
  HostError Open(const std::string& path, uint32_t* owner = nullptr);
  HostError Write(std::string_view bytes);
  // Puts the file in its place and makes that durable.
  HostError Commit();
  // Removes the new file; the old one stays as it was.
  void Abandon();

 private:
  ViewerHost& viewer_;
  FileSystem& host_;
  HostFolder folder_;
  ReplacingFile file_;
  int device_ = -1;  // the FIFO or device written into
};

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEWER_HOST_H_
