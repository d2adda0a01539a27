/*
 * Answers a program's DOS calls (directories, path search, open, read, close) through DosMachine,
 * and words the messages that say where a file was looked for. Arguments come in by reference and
 * double as results; text arguments are cut at their first NUL before use. Names go to the
 * machine's Resolve or FindMatches and handles to its handle table, and in most calls the DosError
 * that comes back is turned into a result code by DosResult. Nothing on the host is changed: calls
 * that would write, create or alter directories are refused here.
 */
#include "dos/dos_services.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "common/blanks.h"
#include "common/failure_codes.h"
#include "common/letter_case.h"
#include "common/printable.h"

namespace freshet {
namespace {

constexpr int16_t kAttributeDirectory = 0x10;
// These two results are set here for an operation number that the call does not know, before the
// machine is asked anything.
constexpr int16_t kResultBadOpenOperation = 1;
constexpr int16_t kResultBadBlockOperation = 3;
constexpr size_t kBlockHeaderLength = 7;

// Writes text and a NUL byte over the buffer's first characters, as far as the
// buffer reaches.
void WriteWithNul(const std::string& text, std::string& buffer) {
  // The buffer keeps its length, and what lies beyond the NUL stays. "ABC" over six characters
  // changes the first four; over two it leaves "AB" and no NUL.
  std::string with_nul = text + '\0';
  size_t n = std::min(with_nul.size(), buffer.size());
  buffer.replace(0, n, with_nul, 0, n);
}

}  // namespace

// Without a NUL, find gives npos and substr returns the whole text.
std::string UpToNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

// "C:\" is the shortest name that passes; "C:X", relative to the drive's current directory, does
// not.
bool HasDriveAndRoot(const std::string& name) {
  return name.size() >= 3 && name[1] == ':' && name[2] == '\\';
}

// Makes a directory text ready for a file name to be appended: "disp" with drive 3 becomes
// "C:\DISP\", while "d:\files" keeps its own drive and becomes "D:\FILES\". The NUL is cut first,
// so that trimming sees the blanks before it and not what follows it.
std::string DirectoryPrefix(const std::string& directory_text, int drive, bool trim_blanks) {
  std::string text = ToUpper(UpToNul(directory_text));
  if (trim_blanks) text = TrimTrailingBlanks(text);
  if (!HasDriveAndRoot(text)) {
    text = std::string(1, DriveLetter(drive)) + ":\\" + text;
  }
  return text + "\\";
}

// Splits at ";" and stops at the first empty element: "C:\A;C:\B;;C:\D" gives only C:\A and C:\B.
// No element returned is empty, and FindOnPath relies on that when it looks at an element's last
// character.
std::vector<std::string> SearchPathDirectories(const std::string& path) {
  std::vector<std::string> directories;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(';', start);
    std::string element = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty element ends the search, as DOS's does.
    if (element.empty()) break;
    directories.push_back(std::move(element));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return directories;
}

// The DOS name is always recorded, the host path only when the name resolves. A failed Resolve
// here becomes the machine's last_failure(), so anything needed from an earlier failure must be
// read before this call.
Problem FoundInFile(DosMachine& machine, const std::string& dos_name, std::string what,
                    std::string reason) {
  Problem problem = Problem::Found(std::move(what), std::move(reason));
  problem.dos_name = dos_name;
  ResolvedName resolved;
  if (machine.Resolve(dos_name, &resolved) == DosError::kNone) {
    problem.host_path = resolved.host_path;
  }
  return problem;
}

namespace {

// A DOS directory and the host folder it leads to: "C:\WILDCAT
// (/srv/bbs/c/WILDCAT)".
std::string DirectoryAndFolder(DosMachine& machine, const std::string& dos_directory) {
  ResolvedName where;
  DosError error = machine.Resolve(dos_directory, &where);
  const std::string shown = Echo(dos_directory);
  // Resolve also succeeds for a last name that does not exist, so a missing directory can show up
  // in two ways: as a DOS error here, or as a host path marked "not there" below.
  if (error != DosError::kNone) return shown + " (" + DosErrorMeaning(error) + ")";
  return shown + " (" + Echo(where.host_path, kLongestHostPath) +
         (where.exists ? "" : ", not there") + ")";
}

}  // namespace

std::string CurrentDirectoryShown(DosMachine& machine) {
  std::string current;
  // Drive 0 means the current one. The name comes back without drive and leading backslash, so
  // both are put in front again.
  if (machine.CurrentDirectory(0, &current) == DosError::kNone) {
    std::string drive(1, DriveLetter(machine.current_drive()));
    return DirectoryAndFolder(machine, drive + ":\\" + current);
  }
  return "(none: the working directory " + machine.working_directory() +
         " lies under no folder of FRESHET_DRIVES)";
}

// Lists the places in the order in which FindOnPath tries them: the current directory, then each
// element of the path.
std::string WhereLooked(DosMachine& machine) {
  std::string text = "looked in the current directory " + CurrentDirectoryShown(machine);
  std::optional<std::string> path = machine.PathVariable();
  if (!path) return text + "; FRESHET_PATH is not set";
  text += " and along FRESHET_PATH:";
  bool first = true;
  for (const std::string& element : SearchPathDirectories(*path)) {
    text += (first ? " " : ", ") + DirectoryAndFolder(machine, element);
    first = false;
  }
  return text;
}

// Never looks at where.exists: the text says "not there" in either case, so it suits only a name
// already known to be missing.
std::string WhereFullNameLooked(DosMachine& machine, const std::string& name) {
  ResolvedName where;
  DosError error = machine.Resolve(name, &where);
  if (error != DosError::kNone) {
    // Read straight after the failed Resolve, since another failing call would replace it. The
    // reason can be empty, and then the general meaning of the error is used.
    const std::string& reason = machine.last_failure().reason;
    return "it is not there (" + (reason.empty() ? DosErrorMeaning(error) : reason) + ")";
  }
  return "looked for it as " + Echo(where.host_path, kLongestHostPath) + ", which is not there";
}

// Takes its details from last_failure(), so call it before anything else on the machine can fail.
Status DosServices::Failed(int16_t result_code, const char* action, const char* what) const {
  return Status::ResultCode(result_code, ProblemOf(machine_.last_failure(), action, what));
}

void DosServices::DirectoryOp(int16_t& operation, int16_t& drive, std::string& path,
                              int16_t& result_code) {
  DosError error = DosError::kNone;
  // Only the low byte names the drive (0 = the current one); the high byte is carried through to
  // the result.
  int which = drive & 0xFF;
  switch (operation) {
    case kDirGetCurrent: {
      std::string current;
      error = machine_.CurrentDirectory(which, &current);
      if (error == DosError::kNone) WriteWithNul(current, path);
      break;
    }
    case 2:  // change directory
    case 3:  // make directory
    case 4:  // remove directory
      // The program never changes or makes directories of the host.
      error = UpToNul(path).empty() ? DosError::kNone : DosError::kAccessDenied;
      break;
    default:
      error = DosError::kInvalidFunction;
      break;
  }
  result_code = DosResult(error);
  // Done after a failure too. With C: current, 0x0100 comes back as 0x0103.
  drive = static_cast<int16_t>((drive & 0xFF00) | (machine_.current_drive() & 0xFF));
}

// Tries the name as given first, then behind each directory of the path. Any error of FindMatches
// counts as "not here" and the search goes on, so the only failure reported is file not found, and
// directory is then left as it was.
void DosServices::FindOnPath(std::string& file_name, int16_t& attribute, std::string& directory,
                             int16_t& result_code) {
  const int16_t not_found = DosResult(DosError::kFileNotFound);
  std::string name = UpToNul(file_name);
  if (name.empty()) {
    result_code = not_found;
    return;
  }
  bool directories = (attribute & kAttributeDirectory) != 0;
  std::vector<HostDirEntry> matches;
  if (machine_.FindMatches(name, directories, &matches) == DosError::kNone) {
    // An empty directory text tells the caller that the name was found as given, without the path.
    if (!directory.empty()) directory[0] = '\0';
    result_code = 0;
    return;
  }
  std::optional<std::string> path = machine_.PathVariable();
  if (!path) {
    result_code = not_found;
    return;
  }
  for (const std::string& element : SearchPathDirectories(*path)) {
    std::string candidate = element;
    if (candidate.back() != '\\') candidate += '\\';
    candidate += name;
    if (machine_.FindMatches(candidate, directories, &matches) == DosError::kNone) {
      // Writes the element as the path spells it, without the backslash added for the search.
      WriteWithNul(element, directory);
      result_code = 0;
      return;
    }
  }
  result_code = not_found;
}

// An empty name closes the handle, whatever the operation says; any other name opens a file. The
// handle argument changes only when the open succeeds.
void DosServices::OpenClose(int16_t& operation, std::string& file_name, int16_t& access_mode,
                            int16_t& /*attribute*/, int16_t& handle, int16_t& result_code) {
  std::string name = UpToNul(file_name);
  if (name.empty()) {
    result_code = DosResult(machine_.handles().Close(handle));
    return;
  }
  if (operation < 0 || operation > 3) {
    result_code = kResultBadOpenOperation;
    return;
  }
  // Only reading is allowed: creating a file, or opening one for writing,
  // is refused as DOS refuses a read-only file.
  if (operation == kOpenCreate || (access_mode & 0x07) != kAccessRead) {
    // Decided before the name is resolved, so a missing file gives access denied as well. Only the
    // low three bits of the mode count.
    result_code = DosResult(DosError::kAccessDenied);
    return;
  }
  ResolvedName resolved;
  DosError error = machine_.Resolve(name, &resolved);
  int16_t opened = 0;
  if (error == DosError::kNone) error = machine_.OpenHandle(resolved, name, &opened);
  if (error == DosError::kNone) {
    handle = opened;
    // Operation 3 opens with the file pointer at the end, so the first read without a position
    // starts there.
    if (operation == 3) {
      uint64_t length = 0;
      error = machine_.handles().FileLength(opened, &length);
      machine_.handles().set_position(opened, length);
    }
  }
  result_code = DosResult(error);
}

void DosServices::FileSize(int16_t& handle, int32_t& size, int16_t& result_code) {
  uint64_t length = 0;
  DosError error = machine_.handles().FileLength(handle, &length);
  if (error == DosError::kNone) {
    // The result is a signed 32-bit number: a file of 3,000,000,000 bytes is reported as
    // 2,147,483,647 instead of turning negative.
    size = static_cast<int32_t>(
        std::min<uint64_t>(length, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
    // Asking for the size also rewinds the file, so a following read without a position starts at
    // byte 0.
    machine_.handles().set_position(handle, 0);
  }
  result_code = DosResult(error);
}

// The length in full 64 bits, without FileSize's limit and without its rewind.
void DosServices::HostFileLength(int16_t& handle, uint64_t& length, int16_t& result_code) {
  uint64_t host_length = 0;
  DosError error = machine_.handles().FileLength(handle, &host_length);
  if (error == DosError::kNone) length = host_length;
  result_code = DosResult(error);
}

void DosServices::ReadWriteBlock(int16_t& handle, int16_t& operation, int32_t& position,
                                 std::string& buffer, int16_t& count, int16_t& result_code) {
  if (operation != kBlockRead && operation != kBlockWrite && operation != kBlockReadWithHeader &&
      operation != kBlockWriteWithHeader) {
    result_code = kResultBadBlockOperation;
    return;
  }
  if (operation == kBlockWrite || operation == kBlockWriteWithHeader) {
    // A write never reaches the file, but a handle that is not open is still told apart from one
    // that is.
    result_code = DosResult(machine_.handles().IsOpen(handle) ? DosError::kAccessDenied
                                                              : DosError::kInvalidHandle);
    return;
  }
  // DOS takes the position as an unsigned 32-bit offset from the start; 0
  // leaves the file pointer where it is.
  uint64_t at = static_cast<uint32_t>(position);
  // The cast above turns -1 into offset 4,294,967,295. Position 0 becomes a null pointer, so this
  // call cannot ask for the start of the file; FileSize rewinds for that.
  const uint64_t* where = position != 0 ? &at : nullptr;
  size_t got = 0;
  DosError error = DosError::kNone;
  if (operation == kBlockReadWithHeader) {
    uint8_t header[kBlockHeaderLength];
    // The header is read only to move past it. The data read then gets no position and goes on
    // behind it: at position 100 the header takes bytes 100 to 106 and the data starts at 107.
    error = machine_.handles().Read(handle, where, header, kBlockHeaderLength, &got);
    where = nullptr;
  }
  // A negative count reads nothing, and the buffer's size is the upper limit: a count of 512 with
  // a buffer of 128 reads at most 128.
  size_t wanted = count < 0 ? 0 : std::min(static_cast<size_t>(count), buffer.size());
  got = 0;
  if (error == DosError::kNone) {
    error = machine_.handles().Read(handle, where, reinterpret_cast<uint8_t*>(buffer.data()),
                                    wanted, &got);
  }
  // Becomes the number of data bytes read, without the header. It fits, since it is at most the
  // count asked for; after an error count stays unchanged.
  if (error == DosError::kNone) count = static_cast<int16_t>(got);
  result_code = DosResult(error);
}

// Directories are counted too. An empty pattern or any error gives 0, and more matches than an
// int16_t holds give 32767.
void DosServices::CountMatches(std::string& pattern, int16_t& count) {
  std::string name = UpToNul(pattern);
  std::vector<HostDirEntry> matches;
  if (name.empty() || machine_.FindMatches(name, true, &matches) != DosError::kNone) {
    count = 0;
    return;
  }
  count = static_cast<int16_t>(std::min<size_t>(matches.size(), 32767));
}

void DosServices::CloseHandle(int16_t& handle, int16_t& dos_error) {
  // Hands out the DosError's own number, not the DosResult code that OpenClose gives for the same
  // close.
  dos_error = static_cast<int16_t>(machine_.handles().Close(handle));
}

void DosServices::DosVersion(int16_t& version) {
  version = kDosVersion;
}

}  // namespace freshet
