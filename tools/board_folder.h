// Where freshet-make-board writes a board: the target folder and the folders
// and files under it. Nothing that is already on the disk is written through.
// Every folder under the target is opened without following a link, and a
// symlink or anything else that is not a folder is refused where a folder
// goes. Every file is created anew with O_CREAT | O_EXCL | O_NOFOLLOW, so a
// symlink or a hard link planted in the target cannot lead a write to a file
// outside it.
//
// This is the only place where freshet-make-board calls POSIX.
#ifndef FRESHET_TOOLS_BOARD_FOLDER_H_
#define FRESHET_TOOLS_BOARD_FOLDER_H_

#include <memory>
#include <string>
#include <string_view>

namespace freshet {

class BoardFile;

class BoardFolder {
 public:
  // What to do with a target folder that already holds something.
  enum class Existing {
    kRefuse,   // a file of the board that is there already is an error
    kReplace,  // it is removed and created anew (a symlink by removing the
               // link itself); everything else in the folder stays
  };

  // Opens the target folder, making it and its parents when they are
  // missing. A symlink among the folders above it is followed (the path is
  // the one asked for), but the target itself must be a real folder: a link
  // there is refused. Null on failure, with the reason in `error`.
  static std::unique_ptr<BoardFolder> Open(const std::string& path, Existing existing,
                                           std::string* error);
  ~BoardFolder();
  BoardFolder(const BoardFolder&) = delete;
  BoardFolder& operator=(const BoardFolder&) = delete;

  const std::string& path() const { return path_; }

  // The first name in the target folder in byte order, "" when it is empty.
  bool FirstEntry(std::string* name, std::string* error) const;

  // Makes the folder at `relative` ("c/BBS/DISP") and those above it, each
  // where it is missing.
  bool MakeFolders(std::string_view relative, std::string* error);

  // Creates the file at `relative`, in a folder made by MakeFolders. Null on
  // failure, with the reason in `error`.
  std::unique_ptr<BoardFile> Create(std::string_view relative, std::string* error);

  // Creates the file at `relative` holding `bytes`.
  bool WriteFile(std::string_view relative, std::string_view bytes, std::string* error);

 private:
  BoardFolder(std::string path, int fd, Existing existing);

  // Opens the folder at `relative` below the target ("" is the target),
  // making each missing one when `make` is set. -1 on failure.
  int OpenFolder(std::string_view relative, bool make, std::string* error) const;

  std::string path_;
  int fd_;
  Existing existing_;
};

// A file of the board being written, through a buffer. A file that is not
// finished, or whose writing failed, is removed: a board is never left with
// a file cut short.
class BoardFile {
 public:
  ~BoardFile();
  BoardFile(const BoardFile&) = delete;
  BoardFile& operator=(const BoardFile&) = delete;

  // Appends bytes. False once a write has failed (Finish then says why).
  bool Append(std::string_view bytes);
  // Writes out what is buffered and closes the file.
  bool Finish(std::string* error);

 private:
  friend class BoardFolder;
  BoardFile(std::string path, int folder_fd, std::string name, int fd);

  bool Flush();
  void Discard();

  std::string path_;
  int folder_fd_;
  std::string name_;
  int fd_;
  std::string buffer_;
  int error_ = 0;  // errno of the first failed write
};

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG rather
// than end the program, so that it is reported and the file removed.
void FailWritesPastTheSizeLimit();

}  // namespace freshet

#endif  // FRESHET_TOOLS_BOARD_FOLDER_H_
