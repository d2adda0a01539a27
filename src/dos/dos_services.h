// The DOS file services of the program: find a file in the current directory
// or along the search path, open, read and close the board's files, take a
// file's length, count the entries that match a name, the DOS version.
//
// Every argument is a reference to one of the caller's variables, in and out,
// and the guarded services report through the caller's ResultCode, the last
// argument: 0, or 256 + the DOS error number. A name handed to DOS ends at
// its first NUL byte, which the callers append. A text that receives a result
// is a buffer of blanks whose characters are overwritten in place; its length
// never changes.
//
// The machine only ever reads host files: every request to create or write a
// file is refused with "access denied".
#ifndef FRESHET_DOS_DOS_SERVICES_H_
#define FRESHET_DOS_DOS_SERVICES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "dos/dos_machine.h"

namespace freshet {

// Operation codes.
constexpr int16_t kDirGetCurrent = 1;
constexpr int16_t kOpenExisting = 0;
constexpr int16_t kOpenCreate = 1;
constexpr int16_t kBlockRead = 0;
constexpr int16_t kBlockWrite = 1;
constexpr int16_t kBlockReadWithHeader = 10;
constexpr int16_t kBlockWriteWithHeader = 11;
// Access modes.
constexpr int16_t kAccessRead = 0;
constexpr int16_t kShareDenyNone = 64;
// The buffer that receives a directory text from DirectoryOp or FindOnPath.
constexpr int kDirectoryBufferLength = 67;
// The version that the machine reports (DOS 6.22).
constexpr int16_t kDosVersion = 622;

// A name or directory text as DOS reads it: up to its first NUL byte.
std::string UpToNul(const std::string& text);

// A directory text from the DOS services (up to its NUL byte) made into a
// directory prefix ending in a backslash, with the drive letter (drive 1 =
// A:) put in front when it has none.
std::string DirectoryPrefix(const std::string& directory_text, int drive, bool trim_blanks);

// The directories of a DOS search path ("C:\\WILDCAT;C:\\UTIL"), in order, up
// to the first empty one, which ends a search.
std::vector<std::string> SearchPathDirectories(const std::string& path);

// What the program itself found wrong in the file named dos_name: the
// problem, with the host path the name leads to (none when it leads
// nowhere).
Problem FoundInFile(DosMachine& machine, const std::string& dos_name, std::string what,
                    std::string reason);

// Where a name without a directory was looked for, for standard error: the
// current directory, then every directory of FRESHET_PATH, each with the
// host folder it leads to ("looked in the current directory C:\\WILDCAT
// (/srv/bbs/c/WILDCAT); FRESHET_PATH is not set").
std::string WhereLooked(DosMachine& machine);
// Where a full name ("C:\\BBS\\X.CFG") was looked for: the host path it
// leads to, or why it leads nowhere.
std::string WhereFullNameLooked(DosMachine& machine, const std::string& name);
// The current directory with the host folder it leads to:
// "C:\\WILDCAT (/srv/bbs/c/WILDCAT)".
std::string CurrentDirectoryShown(DosMachine& machine);
// Whether a name starts with a drive letter, a colon and a backslash.
bool HasDriveAndRoot(const std::string& name);

class DosServices {
 public:
  explicit DosServices(DosMachine& machine) : machine_(machine) {}

  DosMachine& machine() { return machine_; }

  // Operation 1: the current directory of drive (0 = current) into path;
  // then drive's low byte := the current drive (1 = A:), whatever happened.
  void DirectoryOp(int16_t& operation, int16_t& drive, std::string& path, int16_t& result_code);
  // Looks for fileName in the current directory, then in every directory of
  // the PATH variable; directory receives the PATH element (or an empty text)
  // followed by a NUL byte. 0 or 258.
  void FindOnPath(std::string& file_name, int16_t& attribute, std::string& directory,
                  int16_t& result_code);
  // An empty fileName closes handle; otherwise operation 0 opens an existing
  // file for reading.
  void OpenClose(int16_t& operation, std::string& file_name, int16_t& access_mode,
                 int16_t& attribute, int16_t& handle, int16_t& result_code);
  // The file's length; the file is left positioned at its start.
  void FileSize(int16_t& handle, int32_t& size, int16_t& result_code);
  // The file's whole length on the host, which a DOS length (FileSize, at
  // most 2 GiB) and a DOS file position (32 bits) cannot tell past 4 GiB.
  // The file pointer stays where it is.
  void HostFileLength(int16_t& handle, uint64_t& length, int16_t& result_code);
  // Reads count bytes into buffer at position (0 = where the last transfer
  // ended); count becomes the number of bytes read.
  void ReadWriteBlock(int16_t& handle, int16_t& operation, int32_t& position, std::string& buffer,
                      int16_t& count, int16_t& result_code);
  // As ReadWriteBlock's read of count bytes, without the copy, and on over
  // the records of count bytes that follow as far as the machine's
  // read-ahead window holds them, at most `records` in all (at least one):
  // view points at them in the window (valid until the next call on the
  // handle), records becomes how many whole ones it holds (0 when fewer than
  // count bytes are left: the view holds those), and the file pointer moves
  // past them. (Here, so that the scan's loop over a million records
  // compiles into one.)
  void ViewRecords(int16_t& handle, int32_t& position, int16_t& count, int32_t& records,
                   std::string_view& view, int16_t& result_code) {
    // DOS takes the position as an unsigned 32-bit offset from the start; 0
    // leaves the file pointer where it is.
    uint64_t at = static_cast<uint32_t>(position);
    const uint8_t* data = nullptr;
    size_t got = 0;
    const size_t length = count < 0 ? 0 : static_cast<size_t>(count);
    const size_t most = records < 1 ? 1 : static_cast<size_t>(records);
    DosError error = machine_.handles().ViewRun(handle, position != 0 ? &at : nullptr, length, most,
                                                &data, &got);
    records = 0;
    view = std::string_view();
    if (error == DosError::kNone) {
      view = std::string_view(reinterpret_cast<const char*>(data), got);
      if (length > 0) records = static_cast<int32_t>(got / length);
    }
    result_code = DosResult(error);
  }
  // Every entry but a volume label counts: files and directories.
  void CountMatches(std::string& pattern, int16_t& count);
  void CloseHandle(int16_t& handle, int16_t& dos_error);
  void DosVersion(int16_t& version);

  // Ok when the result code of the last guarded service is 0 (or below);
  // otherwise the result-code status, with what the machine's last failed
  // call was about.
  Status Check(int16_t result_code, const char* action, const char* what) const {
    if (result_code <= 0) return Status::Ok();
    return Failed(result_code, action, what);
  }

 private:
  Status Failed(int16_t result_code, const char* action, const char* what) const;

  DosMachine& machine_;
};

}  // namespace freshet

#endif  // FRESHET_DOS_DOS_SERVICES_H_
