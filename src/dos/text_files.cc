/*
 * Splits host files into lines of bounded length, and gathers written lines into a file that
 * replaces the old one on Commit. Both directions resolve their DOS name through ResolveFile and
 * report failures as a fatal Status that holds a Problem. When reading, ReadLine scans the unread
 * span from begin_ to end_ of buffer_ and calls Fill once that span can yield no line. When
 * writing, a successful Open comes first, FlushBuffer hands the gathered lines on, and Commit ends
 * the work; without it the destructor drops what was written.
 */
#include "dos/text_files.h"

#include <algorithm>
#include <cstring>

#include "dos/text_line.h"
#include "platform/errno_map.h"

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
// A DOS file name cannot hold these.
bool IsBadFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return true;
  // Unsigned, because where char is signed a byte such as 0x82 would be negative and count as
  // below 0x20.
  for (unsigned char c : name) {
    // The range test comes first and so catches NUL, for which strchr would return the end of its
    // list.
    if (c < 0x20 || std::strchr("*?\"<>|:", c) != nullptr) return true;
  }
  return false;
}

Problem ProblemOf(std::string action, std::string_view what, std::string_view dos_name,
                  const std::string& host_path, HostError error, std::string reason = "") {
  return {std::move(action), std::string(what), std::string(dos_name), host_path, error,
          std::move(reason)};
}

// Resolves the name of a text file; a failure is the run-time failure of its
// DOS error.
Status ResolveFile(DosMachine& machine, std::string_view dos_name, std::string_view what,
                   ResolvedName* resolved) {
  // Tested before the machine sees the name. The problem shows the part before the NUL: for "A",
  // NUL, "B" it names "A".
  if (dos_name.find('\0') != std::string_view::npos) {
    return Status::Fatal(FailureNumber::kBadFileName,
                         ProblemOf("cannot open", what, dos_name.substr(0, dos_name.find('\0')), "",
                                   HostError(), "the name holds a NUL byte"));
  }
  DosError error = machine.Resolve(dos_name, resolved);
  if (error != DosError::kNone) {
    return Status::Fatal(FailureNumberOf(error),
                         ProblemOf(machine.last_failure(), "cannot find", std::string(what)));
  }
  return Status::Ok();
}

}  // namespace

// --- TextInput

TextInput::~TextInput() {
  Close();
}

// Builds the status and changes nothing: the descriptor stays open until Close, the next Open or
// the destructor.
Status TextInput::Failed(std::string action, HostError error) const {
  return Status::Fatal(FailureNumberOf(error),
                       ProblemOf(std::move(action), what_, dos_name_, host_path_, error));
}

Status TextInput::Open(std::string_view dos_name, std::string_view what) {
  Close();
  dos_name_ = std::string(dos_name);
  what_ = std::string(what);
  ResolvedName resolved;
  Status status = ResolveFile(machine_, dos_name, what, &resolved);
  if (!status.ok()) return status;
  host_path_ = resolved.host_path;
  if (resolved.entry_name.empty() || resolved.is_directory) {
    return Status::Fatal(
        FailureNumber::kPathFileAccess,
        ProblemOf("cannot open", what, dos_name, host_path_, HostError::IsADirectory()));
  }
  if (!resolved.exists) return Failed("cannot open", HostError::NoSuchFile());
  HostFileInfo info;
  HostError err = machine_.OpenResolved(resolved, &fd_, &info);
  if (!err.ok()) {
    // -1 stands for no open file; Fill and Close both test for it.
    fd_ = -1;
    return Failed("cannot open", err);
  }
  // Noted by identity rather than by path, so that TextOutput::Open can refuse a bulletin that
  // reaches this file under another name.
  machine_.NoteFileRead(info.identity, dos_name);
  offset_ = 0;
  // ReadLine calls Fill with at most 65535 unread bytes, so of these 131072 bytes at least 65537
  // are free for the next read.
  buffer_.resize(kMaximumLineLength + kReadChunk);
  begin_ = end_ = 0;
  at_end_ = false;
  skipping_ = false;
  return Status::Ok();
}

void TextInput::Close() {
  if (fd_ >= 0) {
    HostError ignored = host_.Close(fd_);
    (void)ignored;
  }
  fd_ = -1;
}

// Adds the bytes of one read behind the unread ones. An Ok status with *filled false means that
// the file has no more to give.
Status TextInput::Fill(bool* filled) {
  *filled = false;
  if (at_end_ || fd_ < 0) return Status::Ok();
  if (begin_ > 0) {
    // Moves the unread bytes to the front: with begin_ 100 and end_ 130, 30 bytes land at 0 and
    // end_ becomes 30. The two ranges may overlap, hence memmove. Pointers into the buffer now
    // point at other bytes, so ReadLine computes its own anew each round.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A line is cut before it fills the buffer, so there is always room.
  size_t got = 0;
  HostError err = host_.ReadAt(fd_, offset_, buffer_.data() + end_, buffer_.size() - end_, &got);
  if (!err.ok()) return Failed("cannot read", err);
  if (got == 0) {
    at_end_ = true;
    return Status::Ok();
  }
  // A Ctrl-Z ends the file.
  if (void* z = std::memchr(buffer_.data() + end_, kCtrlZ, got)) {
    // Keeps what precedes the Ctrl-Z. If it is the first byte, got becomes 0 but *filled still
    // turns true; the next call then reports the end through at_end_.
    got = static_cast<size_t>(static_cast<char*>(z) - (buffer_.data() + end_));
    at_end_ = true;
  }
  offset_ += got;
  end_ += got;
  *filled = true;
  return Status::Ok();
}

// Each round either returns a line, passes over bytes or asks Fill for more. *line is assigned
// only when *got becomes true.
Status TextInput::ReadLine(std::string* line, bool* got) {
  *got = false;
  for (;;) {
    char* start = buffer_.data() + begin_;
    char* lf = static_cast<char*>(std::memchr(start, '\n', end_ - begin_));
    if (skipping_) {
      // The rest of a line that was cut.
      if (lf != nullptr) {
        begin_ = static_cast<size_t>(lf - buffer_.data()) + 1;
        skipping_ = false;
        continue;
      }
      // No LF yet, so everything buffered belongs to the cut line and is dropped before the next
      // read.
      begin_ = end_;
    } else if (lf != nullptr) {
      size_t at = static_cast<size_t>(lf - buffer_.data());
      // For "AB", CR, LF at 0, at is 3 and stop is 2. One CR at most is dropped. The test at >
      // begin_ keeps an empty line from looking before its own start, where at 0 the index would
      // wrap around.
      size_t stop = (at > begin_ && buffer_[at - 1] == '\r') ? at - 1 : at;
      // The buffer can hold a whole line longer than the limit. It is cut here without skipping_,
      // since its LF is already found and begin_ moves past it.
      line->assign(start, std::min(stop - begin_, kMaximumLineLength));
      begin_ = at + 1;
      *got = true;
      return Status::Ok();
    } else if (end_ - begin_ >= kMaximumLineLength) {
      // Too long a line: cut here, pass over the rest.
      line->assign(start, kMaximumLineLength);
      // A text of exactly 65536 bytes whose LF is not yet read also comes this way; it is returned
      // whole, and skipping_ then passes over just its line end.
      begin_ += kMaximumLineLength;
      skipping_ = true;
      *got = true;
      return Status::Ok();
    }
    bool filled = false;
    Status status = Fill(&filled);
    if (!status.ok()) return status;
    if (!filled) break;
  }
  // Nothing is left after a final LF, so "AB" and LF give one line, not a second empty one. The
  // unread rest of a cut line is no line either.
  if (skipping_ || begin_ == end_) return Status::Ok();
  // The last line has no line end.
  line->assign(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  *got = true;
  return Status::Ok();
}

// --- TextOutput

TextOutput::~TextOutput() {
  Abandon();
}

// The path is a parameter because a failure may concern the parent folder. Callers also pass
// final_path_ itself, which Abandon leaves unchanged.
Status TextOutput::Fail(std::string action, const std::string& host_path, HostError error) {
  Abandon();
  return Status::Fatal(FailureNumberOf(error),
                       ProblemOf(std::move(action), what_, dos_name_, host_path, error));
}

// For refusals decided here and not by the host: there is no host error to map, so the failure
// number is fixed and the reason explains it.
Status TextOutput::Refuse(const std::string& host_path, std::string reason) {
  Abandon();
  return Status::Fatal(
      FailureNumber::kPermissionDenied,
      ProblemOf("cannot write", what_, dos_name_, host_path, HostError(), std::move(reason)));
}

Status TextOutput::Open(std::string_view dos_name, std::string_view what) {
  Abandon();
  dos_name_ = std::string(dos_name);
  what_ = std::string(what);
  ResolvedName resolved;
  Status status = ResolveFile(machine_, dos_name, what, &resolved);
  if (!status.ok()) return status;
  if (IsBadFileName(resolved.entry_name)) {
    return Status::Fatal(FailureNumber::kBadFileName,
                         ProblemOf("cannot create", what, dos_name, resolved.host_path, HostError(),
                                   "not a valid file name"));
  }
  if (resolved.is_directory) {
    return Status::Fatal(
        FailureNumber::kPathFileAccess,
        ProblemOf("cannot create", what, dos_name, resolved.host_path, HostError::IsADirectory()));
  }
  final_path_ = resolved.host_path;
  // The bulletin's folder, found once beneath its drive's folder and never
  // through a symlink out of it: every later call is made in it.
  HostError err = machine_.ParentBeneath(resolved, &folder_);
  // Kept apart from other errors, so that the message can name both the folder and the drive's
  // real folder.
  if (err == HostError::LeavesFolder()) {
    std::string drive(1, DriveLetter(resolved.drive));
    return Refuse(final_path_, "its folder " + resolved.folder.path() + " lies outside drive " +
                                   drive + ":'s folder " +
                                   machine_.RealDriveFolder(resolved.drive));
  }
  if (!err.ok()) return Fail("cannot create", resolved.parent_path, err);
  OldFile old;
  err = ReplacingFile::Inspect(host_, folder_.fd(), resolved.entry_name, &old);
  if (!err.ok()) return Fail("cannot create", final_path_, err);
  // This check has to precede the start of the temporary file, as a later Commit would replace a
  // file that the run reads.
  if (old.leads_to_file) {
    if (const std::string* read_as = machine_.ReadAs(old.identity)) {
      return Refuse(final_path_, "it is " + *read_as + ", which this run reads");
    }
  }
  if (old.is_directory) {
    return Status::Fatal(
        FailureNumber::kPathFileAccess,
        ProblemOf("cannot create", what, dos_name, final_path_, HostError::IsADirectory()));
  }
  if (old.is_special) return Refuse(final_path_, "it is not a regular file");
  replaces_ = old.exists;
  bytes_ = 0;
  // Measured only: the temporary file is made as the run makes it, and
  // removed at once, so that a folder the run could not write fails here.
  err = measure_ ? file_.Try(folder_.fd(), resolved.entry_name, old, &kept_)
                 : file_.Begin(folder_.fd(), resolved.entry_name, old, &kept_);
  if (!err.ok()) return Fail("cannot create", final_path_, err);
  return Status::Ok();
}

Status TextOutput::FlushBuffer() {
  if (buffer_.empty()) return Status::Ok();
  // Counted in both modes, so that a measuring run arrives at the size a real one would write.
  bytes_ += buffer_.size();
  if (measure_) {
    buffer_.clear();
    return Status::Ok();
  }
  HostError err = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!err.ok()) return Fail("cannot write", final_path_, err);
  return Status::Ok();
}

Status TextOutput::Commit(std::vector<HostFolder>* folders) {
  // Measuring renames nothing, so no folder is handed to folders for syncing.
  if (measure_) {
    Status status = FlushBuffer();
    folder_.Close();
    return status;
  }
  if (!file_.is_open()) return Status::Ok();
  Status status = FlushBuffer();
  if (!status.ok()) return status;
  // The data is synced before the rename; otherwise a crash could leave the bulletin's name on an
  // incomplete file.
  HostError err = file_.Sync();
  if (!err.ok()) return Fail("cannot write", final_path_, err);
  err = file_.Replace();
  if (!err.ok()) return Fail("cannot replace", final_path_, err);
  // The folder stays open until its sync makes the rename durable.
  folders->push_back(std::move(folder_));
  return Status::Ok();
}

// A free function, because by the time of the sync Commit has handed the folder over and no single
// bulletin is concerned; hence the empty DOS name.
Status BulletinFolderNotDurable(const std::string& folder, HostError error) {
  return Status::Fatal(FailureNumberOf(error),
                       ProblemOf("cannot make durable", "bulletins' folder", "", folder, error));
}

// Runs from Open, Fail, Refuse and the destructor, even after a successful Commit, so each step
// must be harmless with nothing left to drop. The file goes before the folder, since it was begun
// on that folder's descriptor.
void TextOutput::Abandon() {
  buffer_.clear();
  file_.Abandon();
  folder_.Close();
}

}  // namespace freshet
