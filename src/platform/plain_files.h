// Plain host files and the terminal, for freshet-view.
//
// The viewer reads one bulletin and writes one output, straight on the host:
// no drive map, no DOS machine. Every call it makes of the system is here.
// Calls return 0 or the errno value of the failure; ErrorText gives the
// system's words for it.
#ifndef FRESHET_PLATFORM_PLAIN_FILES_H_
#define FRESHET_PLATFORM_PLAIN_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace freshet {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// The system's reason for an errno value ("No such file or directory").
std::string ErrorText(int error_number);

enum class FileKind {
  kRegular,
  kDirectory,
  kFifo,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
  kOther,
};

struct PlainFileRead {
  int error = 0;                       // errno of a failed call (EISDIR for a folder)
  FileKind kind = FileKind::kRegular;  // what the path names, when it could be looked at
  bool too_large = false;              // holds more than the limit
  bool ok() const { return error == 0 && kind == FileKind::kRegular && !too_large; }
};

// Reads the whole regular file at path, at most max_bytes of it. Anything but
// a regular file is refused before it is read (kind says what it is), and is
// never opened in a way that could block (a FIFO without a writer); a file
// that holds more than max_bytes, or grows past them while it is read, is
// refused as too_large. Unless ok(), bytes is left empty.
PlainFileRead ReadPlainFile(const std::string& path, size_t max_bytes, std::string* bytes);

// Writes every byte to the descriptor, resuming after interruptions.
int WriteAll(int fd, std::string_view bytes);

// A file written under a new temporary name in its folder, which takes the
// place of the file only when complete (Commit). So the file is either as it
// was or complete, and no temporary file is left behind: one not committed
// is removed when the object goes, and also when a terminating signal
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) ends the process. The new file keeps the permission bits of
// the file it replaces, or gets 0666 less the umask. Where the path is a
// device or a FIFO (/dev/null, /dev/stdout), which cannot be replaced, the
// bytes are written into it.
class PlainReplacingFile {
 public:
  PlainReplacingFile() = default;
  ~PlainReplacingFile();
  PlainReplacingFile(const PlainReplacingFile&) = delete;
  PlainReplacingFile& operator=(const PlainReplacingFile&) = delete;

  int Open(const std::string& path);
  int Write(std::string_view bytes);
  // Makes the bytes durable and puts the file in its place.
  int Commit();

 private:
  void Abandon();

  std::string path_;
  std::string temporary_;  // empty when writing into a device or a FIFO
  int fd_ = -1;
};

// Writes bytes as the file at path through a PlainReplacingFile.
int WriteFileReplacing(const std::string& path, std::string_view bytes);

// True when both paths name one existing file (the same device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

// 0 when the path names something (symlinks followed), else the errno value.
int CheckPath(const std::string& path);

// The names in a folder, without "." and "..", in no particular order.
int ListFolder(const std::string& folder, std::vector<std::string>* names);

bool IsTerminal(int fd);

// Waits for one key on the terminal at standard input, read raw: no echo, no
// line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z arrive as bytes rather than as
// signals. The terminal's modes are restored afterwards, and also when a
// terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) ends the process
// during the wait. Returns the first byte of the key (an arrow key sends
// several; the rest is used up with it), or -1 when no key can come (not a
// terminal, end of input).
int WaitForRawKey();

}  // namespace freshet

#endif  // FRESHET_PLATFORM_PLAIN_FILES_H_
