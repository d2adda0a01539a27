// Line-oriented text files: the configuration file and the RIP header are
// read as lines, the bulletins are written as lines ended by CR LF.
//
// Reading: a line ends at LF, and a CR right before that LF is not part of
// the line; a Ctrl-Z ends the file. A line longer than kMaximumLineLength is
// cut there (the rest of it, up to its LF, is passed over), so that memory
// stays bounded whatever the file holds. Only a regular file is read, and it
// counts as a file the run reads.
//
// Writing: a bulletin is written into a new temporary file in its own
// directory (".NAME.<random>.tmp", created exclusively and locked while it
// is written) and takes the old bulletin's place (rename) only when it is
// complete and durable, so it is at every moment either the old one or a
// complete new one; its folder is synced after the renames. It gets the old bulletin's permission
// bits (and, where the process may, owner, group and access list); a new one gets 0666 less the
// umask. A file that is abandoned (a failure, the end of the run) leaves nothing behind; a
// temporary file that a killed run left is removed when the bulletin is next written. Refused as
// permission denied: a bulletin that is a file the run reads (whatever name leads to it), that is
// not a regular file, or whose folder lies outside its drive's folder.
//
// A failure is a run-time failure: a fatal status with its failure number.
#ifndef FRESHET_DOS_TEXT_FILES_H_
#define FRESHET_DOS_TEXT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/zeroed_allocator.h"
#include "dos/dos_machine.h"
#include "dos/status.h"

namespace freshet {

// The longest line that is read whole: far more than any line of a
// configuration file or a RIP header.
constexpr size_t kMaximumLineLength = 64 * 1024;

class TextInput {
 public:
  explicit TextInput(DosMachine& machine) : machine_(machine), host_(machine.host()) {}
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
  Host& host_;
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
  explicit TextOutput(DosMachine& machine) : machine_(machine), host_(machine.host()) {}
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Creates the temporary file beside the file that dos_name names; `what` is
  // its part in the run ("bulletin").
  Status Open(std::string_view dos_name, std::string_view what);
  // Writes text followed by CR LF.
  Status WriteLine(std::string_view text);
  // A line built in place: append its text to line(), then EndLine() ends it
  // with CR LF, as WriteLine does.
  std::string& line() { return buffer_; }
  Status EndLine();
  // Completes the file: it is made durable and takes the old file's place.
  // The rename is durable once its folder is synced (SyncFolders).
  Status Commit();
  // Drops the temporary file; the old file stays as it was.
  void Abandon();

  // Where the file's name led on the host: the file it replaces, and its
  // folder.
  const std::string& host_path() const { return final_path_; }
  const std::string& folder() const { return folder_; }

 private:
  Status FlushBuffer();
  // Abandons the file and returns the failure.
  Status Fail(std::string action, const std::string& host_path, HostError error);
  Status Refuse(const std::string& host_path, std::string reason);
  // Removes the temporary files of this bulletin that a killed run left.
  void RemoveAbandonedTemporaries(const ResolvedName& name);

  DosMachine& machine_;
  Host& host_;
  std::string dos_name_;
  std::string what_;
  int fd_ = -1;
  std::string temp_path_;
  std::string final_path_;
  std::string folder_;
  std::string buffer_;
};

// Makes the renames of the bulletins written into these folders durable:
// each folder synced once.
Status SyncFolders(DosMachine& machine, const std::vector<std::string>& folders);

}  // namespace freshet

#endif  // FRESHET_DOS_TEXT_FILES_H_
