// Line-oriented text files: the configuration file and the RIP header are
// read as lines, the bulletins are written as lines ended by CR LF.
//
// Reading: a line ends at LF, and a CR right before that LF is not part of
// the line; a Ctrl-Z ends the file. A line longer than kMaximumLineLength is
// cut there (the rest of it, up to its LF, is passed over), so that memory
// stays bounded whatever the file holds. Only a regular file is read, and it
// counts as a file the run reads.
//
// Writing: a bulletin takes the host's one replace path
// (platform/replacing_file.h): a temporary file beside it that takes the old
// bulletin's place only when complete and durable, the old one's permission
// bits, owner, group and access list kept where the process may, its folder
// synced after the renames, nothing left behind. The folder is opened once
// from the drive's folder, never through a symlink out of it, and every
// later call is made in it. Refused as permission denied: a bulletin that is
// a file the run reads (whatever name leads to it), that is not a regular
// file, or whose folder lies outside its drive's folder.
//
// A failure is a run-time failure: a fatal status with its failure number.
#ifndef FRESHET_DOS_TEXT_FILES_H_
#define FRESHET_DOS_TEXT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "common/zeroed_allocator.h"
#include "dos/dos_machine.h"
#include "dos/text_line.h"
#include "platform/host_folder.h"
#include "platform/replacing_file.h"

namespace freshet {

// The longest line that is read whole: far more than any line of a
// configuration file or a RIP header.
constexpr size_t kMaximumLineLength = 64 * 1024;

class TextInput {
 public:
  explicit TextInput(DosMachine& machine) : machine_(machine), host_(machine.files()) {}
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Opens the file that dos_name names; `what` is its part in the run ("the
  // configuration file"), for the problem of a failure.
  Status Open(std::string_view dos_name, std::string_view what);
  // The next line, without its line end, with *got set; *got is false at the
  // end of the file.
  Status ReadLine(std::string* line, bool* got);
  void Close();

  // Where the file's name led on the host.
  const std::string& host_path() const { return host_path_; }

 private:
  Status Fill(bool* filled);
  Status Failed(std::string action, HostError error) const;

  DosMachine& machine_;
  FileSystem& host_;
  std::string dos_name_;
  std::string host_path_;
  std::string what_;
  int fd_ = -1;
  uint64_t offset_ = 0;
  // Zeros until read into: a small file costs a page of it, not all.
  std::vector<char, ZeroedAllocator<char>> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  // Passing over the rest of a line that was cut.
  bool skipping_ = false;
};

class TextOutput {
 public:
  // The lines are written to the file in pieces of about this size.
  static constexpr size_t kWriteChunk = 64 * 1024;

  // measure_only: everything up to the writing is done (the name resolved,
  // every check of the file made, its temporary file created and removed
  // again), then the lines are only counted: no file is written or
  // replaced.
  explicit TextOutput(DosMachine& machine, bool measure_only = false)
      : machine_(machine), host_(machine.files()), file_(machine.files()), measure_(measure_only) {}
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Creates the temporary file beside the file that dos_name names; `what` is
  // its part in the run ("bulletin").
  Status Open(std::string_view dos_name, std::string_view what);
  // Writes text followed by CR LF.
  Status WriteLine(std::string_view text) {
    buffer_.append(text);
    return EndLine();
  }
  // A line built in place: append its text to line(), then EndLine() ends it
  // with CR LF, as WriteLine does. (Here, so that a listing's thousands of
  // lines cost no call and no status each.)
  std::string& line() { return buffer_; }
  Status EndLine() {
    buffer_.append(kTextLineEnd);
    if (buffer_.size() >= kWriteChunk) return FlushBuffer();
    return Status::Ok();
  }
  // Completes the file: it is made durable and takes the old file's place.
  // The rename is durable once its folder, handed to folders, is synced
  // (SyncEachFolder, once the run has renamed all it writes).
  Status Commit(std::vector<HostFolder>* folders);
  // Drops the temporary file; the old file stays as it was.
  void Abandon();

  // Where the file's name led on the host.
  const std::string& host_path() const { return final_path_; }
  // What of the old file's owner and group the new one has.
  const AttributeCopy& kept() const { return kept_; }
  // Whether a file is there that the new one replaces, and the bytes written
  // so far (the whole file once it is committed).
  bool replaces() const { return replaces_; }
  uint64_t bytes() const { return bytes_; }

 private:
  Status FlushBuffer();
  // Abandons the file and returns the failure.
  Status Fail(std::string action, const std::string& host_path, HostError error);
  Status Refuse(const std::string& host_path, std::string reason);

  DosMachine& machine_;
  FileSystem& host_;
  std::string dos_name_;
  std::string what_;
  std::string final_path_;
  HostFolder folder_;
  ReplacingFile file_;
  AttributeCopy kept_;
  const bool measure_;
  bool replaces_ = false;
  uint64_t bytes_ = 0;
  std::string buffer_;
};

// The failure of a sync of folder (its host path), into which bulletins
// were renamed: their renames may yet be lost.
Status BulletinFolderNotDurable(const std::string& folder, HostError error);

}  // namespace freshet

#endif  // FRESHET_DOS_TEXT_FILES_H_
