#include "dos/dos_services.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "common/failure_codes.h"

namespace freshet {
namespace {

constexpr int16_t kAttributeDirectory = 0x10;
constexpr int16_t kResultBadOpenOperation = 1;
constexpr int16_t kResultBadBlockOperation = 3;
constexpr int16_t kDosInvalidFunction = 1;
constexpr size_t kBlockHeaderLength = 7;

int16_t DosResult(int dos_error) {
  return dos_error == 0 ? 0 : static_cast<int16_t>(kDosResultBase + (dos_error & 0xFF));
}

// Writes text and a NUL byte over the buffer's first characters, as far as the
// buffer reaches.
void WriteWithNul(const std::string& text, std::string& buffer) {
  std::string with_nul = text + '\0';
  size_t n = std::min(with_nul.size(), buffer.size());
  buffer.replace(0, n, with_nul, 0, n);
}

}  // namespace

std::string UpToNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

void DosServices::DirectoryOp(int16_t& operation, int16_t& drive, std::string& path,
                              int16_t& result_code) {
  int error = 0;
  int which = drive & 0xFF;
  switch (operation) {
    case kDirGetCurrent: {
      std::string current;
      error = machine_.CurrentDirectory(which, &current);
      if (error == 0) WriteWithNul(current, path);
      break;
    }
    case 2:  // change directory
    case 3:  // make directory
    case 4:  // remove directory
      // The program never changes or makes directories of the host.
      error = UpToNul(path).empty() ? 0 : kDosAccessDenied;
      break;
    default:
      error = kDosInvalidFunction;
      break;
  }
  result_code = DosResult(error);
  drive = static_cast<int16_t>((drive & 0xFF00) | (machine_.current_drive() & 0xFF));
}

void DosServices::FindOnPath(std::string& file_name, int16_t& attribute, std::string& directory,
                             int16_t& result_code) {
  const int16_t not_found = DosResult(kDosFileNotFound);
  std::string name = UpToNul(file_name);
  if (name.empty()) {
    result_code = not_found;
    return;
  }
  bool directories = (attribute & kAttributeDirectory) != 0;
  std::vector<HostDirEntry> matches;
  if (machine_.FindMatches(name, directories, &matches) == 0) {
    if (!directory.empty()) directory[0] = '\0';
    result_code = 0;
    return;
  }
  std::optional<std::string> path = machine_.PathVariable();
  if (!path) {
    result_code = not_found;
    return;
  }
  size_t start = 0;
  for (;;) {
    size_t end = path->find(';', start);
    std::string element = path->substr(start, end == std::string::npos ? end : end - start);
    // An empty element ends the search.
    if (element.empty()) break;
    std::string candidate = element;
    if (candidate.back() != '\\') candidate += '\\';
    candidate += name;
    if (machine_.FindMatches(candidate, directories, &matches) == 0) {
      WriteWithNul(element, directory);
      result_code = 0;
      return;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  result_code = not_found;
}

void DosServices::OpenClose(int16_t& operation, std::string& file_name, int16_t& access_mode,
                            int16_t& /*attribute*/, int16_t& handle, int16_t& result_code) {
  std::string name = UpToNul(file_name);
  if (name.empty()) {
    result_code = DosResult(machine_.CloseHandle(handle));
    return;
  }
  if (operation < 0 || operation > 3) {
    result_code = kResultBadOpenOperation;
    return;
  }
  // Only reading is allowed: creating a file, or opening one for writing,
  // is refused as DOS refuses a read-only file.
  if (operation == kOpenCreate || (access_mode & 0x07) != kAccessRead) {
    result_code = DosResult(kDosAccessDenied);
    return;
  }
  ResolvedName resolved;
  int error = machine_.Resolve(name, &resolved);
  if (error == 0 && !resolved.exists) error = kDosFileNotFound;
  if (error == 0 && resolved.is_directory) error = kDosAccessDenied;
  int16_t opened = 0;
  if (error == 0) error = machine_.OpenHandle(resolved.host_path, &opened);
  if (error == 0) {
    handle = opened;
    if (operation == 3) {
      uint64_t length = 0;
      error = machine_.FileLength(opened, &length);
      machine_.set_position(opened, length);
    }
  }
  result_code = DosResult(error);
}

void DosServices::FileSize(int16_t& handle, int32_t& size, int16_t& result_code) {
  uint64_t length = 0;
  int error = machine_.FileLength(handle, &length);
  if (error == 0) {
    size = static_cast<int32_t>(
        std::min<uint64_t>(length, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
    machine_.set_position(handle, 0);
  }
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
    result_code = DosResult(machine_.IsOpen(handle) ? kDosAccessDenied : kDosInvalidHandle);
    return;
  }
  // DOS takes the position as an unsigned 32-bit offset from the start; 0
  // leaves the file pointer where it is.
  uint64_t at = static_cast<uint32_t>(position);
  const uint64_t* where = position != 0 ? &at : nullptr;
  size_t got = 0;
  int error = 0;
  if (operation == kBlockReadWithHeader) {
    uint8_t header[kBlockHeaderLength];
    error = machine_.Read(handle, where, header, kBlockHeaderLength, &got);
    where = nullptr;
  }
  size_t wanted = count < 0 ? 0 : std::min(static_cast<size_t>(count), buffer.size());
  got = 0;
  if (error == 0) {
    error = machine_.Read(handle, where, reinterpret_cast<uint8_t*>(buffer.data()), wanted, &got);
  }
  if (error == 0) count = static_cast<int16_t>(got);
  result_code = DosResult(error);
}

void DosServices::CountMatches(std::string& pattern, int16_t& count) {
  std::string name = UpToNul(pattern);
  std::vector<HostDirEntry> matches;
  if (name.empty() || machine_.FindMatches(name, true, &matches) != 0) {
    count = 0;
    return;
  }
  count = static_cast<int16_t>(std::min<size_t>(matches.size(), 32767));
}

void DosServices::CloseHandle(int16_t& handle, int16_t& dos_error) {
  dos_error = static_cast<int16_t>(machine_.CloseHandle(handle));
}

void DosServices::DosVersion(int16_t& version) {
  version = kDosVersion;
}

}  // namespace freshet
