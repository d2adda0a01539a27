// Line-oriented text files: the configuration file and the RIP header are
// read as lines, the bulletins are written as lines ended by CR LF.
//
// Reading: a line ends at LF, and a CR right before that LF is not part of
// the line; a Ctrl-Z ends the file.
//
// Writing: a bulletin is written into a new temporary file in its own
// directory and takes the old bulletin's place (rename) only when it is
// complete, so it is at every moment either the old one or a complete new
// one. A file that is abandoned (a failure, the end of the run) leaves
// nothing behind.
//
// Every failure throws RuntimeFailure with its failure number.
#ifndef FRESHET_DOS_TEXT_FILES_H_
#define FRESHET_DOS_TEXT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_machine.h"

namespace freshet {

// The failure number for a DOS error of the machine.
int FailureForDosError(int dos_error);

class TextInput {
 public:
  TextInput(DosMachine& machine, std::string_view dos_name);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // The next line, without its line end; false at the end of the file.
  bool ReadLine(std::string* line);
  void Close();

 private:
  bool Fill();

  Host& host_;
  int fd_ = -1;
  uint64_t offset_ = 0;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

class TextOutput {
 public:
  // Creates the temporary file beside the one named.
  TextOutput(DosMachine& machine, std::string_view dos_name);
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Writes text followed by CR LF.
  void WriteLine(std::string_view text);
  // Completes the file: it takes the old file's place.
  void Commit();
  // Drops the temporary file; the old file stays as it was.
  void Abandon();

 private:
  void FlushBuffer();
  [[noreturn]] void Fail(int err);

  Host& host_;
  int fd_ = -1;
  std::string temp_path_;
  std::string final_path_;
  std::string buffer_;
};

}  // namespace freshet

#endif  // FRESHET_DOS_TEXT_FILES_H_
