#include "dos/text_files.h"

#include <cerrno>
#include <cstring>

#include "common/failure_codes.h"
#include "common/run_failure.h"
#include "platform/errno_map.h"

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
constexpr int kTempAttempts = 100;

[[noreturn]] void FailWithErrno(int err) {
  throw RuntimeFailure{MapErrno(err).failure_number, ""};
}

[[noreturn]] void FailWithDos(int dos_error) {
  throw RuntimeFailure{FailureForDosError(dos_error), ""};
}

// A DOS file name cannot hold these.
bool IsBadFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("*?\"<>|:", c) != nullptr) return true;
  }
  return false;
}

ResolvedName ResolveFile(DosMachine& machine, std::string_view dos_name) {
  if (dos_name.find('\0') != std::string_view::npos) {
    throw RuntimeFailure{kFailureBadFileName, ""};
  }
  ResolvedName resolved;
  int error = machine.Resolve(dos_name, &resolved);
  if (error != 0) FailWithDos(error);
  return resolved;
}

}  // namespace

int FailureForDosError(int dos_error) {
  switch (dos_error) {
    case kDosFileNotFound:
      return kFailureFileNotFound;
    case kDosPathNotFound:
      return kFailurePathNotFound;
    case kDosTooManyOpenFiles:
      return kFailureTooManyFiles;
    case kDosAccessDenied:
      return kFailurePermissionDenied;
    case kDosInvalidDrive:
      return kFailureDeviceUnavailable;
    case kDosDriveNotReady:
      return kFailureDiskNotReady;
    case kDosGeneralFailure:
      return kFailureDiskMedia;
    default:
      return kFailurePathFileAccess;
  }
}

// --- TextInput

TextInput::TextInput(DosMachine& machine, std::string_view dos_name) : host_(machine.host()) {
  ResolvedName resolved = ResolveFile(machine, dos_name);
  if (resolved.entry_name.empty() || resolved.is_directory) {
    throw RuntimeFailure{kFailurePathFileAccess, ""};
  }
  if (!resolved.exists) throw RuntimeFailure{kFailureFileNotFound, ""};
  int err = host_.OpenForReading(resolved.host_path, &fd_);
  if (err != 0) FailWithErrno(err);
  buffer_.resize(kReadChunk);
}

TextInput::~TextInput() {
  Close();
}

void TextInput::Close() {
  if (fd_ >= 0) host_.Close(fd_);
  fd_ = -1;
}

bool TextInput::Fill() {
  if (at_end_ || fd_ < 0) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t got = 0;
  int err = host_.ReadAt(fd_, offset_, buffer_.data() + end_, buffer_.size() - end_, &got);
  if (err != 0) FailWithErrno(err);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  // A Ctrl-Z ends the file.
  if (void* z = std::memchr(buffer_.data() + end_, kCtrlZ, got)) {
    got = static_cast<size_t>(static_cast<char*>(z) - (buffer_.data() + end_));
    at_end_ = true;
  }
  offset_ += got;
  end_ += got;
  return true;
}

bool TextInput::ReadLine(std::string* line) {
  size_t scanned = begin_;
  for (;;) {
    void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    if (lf != nullptr) {
      size_t at = static_cast<size_t>(static_cast<char*>(lf) - buffer_.data());
      size_t stop = (at > begin_ && buffer_[at - 1] == '\r') ? at - 1 : at;
      line->assign(buffer_.data() + begin_, stop - begin_);
      begin_ = at + 1;
      return true;
    }
    scanned = end_ - begin_;
    if (!Fill()) break;
    scanned += begin_;
  }
  if (begin_ == end_) return false;
  // The last line has no line end.
  line->assign(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}

// --- TextOutput

TextOutput::TextOutput(DosMachine& machine, std::string_view dos_name) : host_(machine.host()) {
  ResolvedName resolved = ResolveFile(machine, dos_name);
  if (IsBadFileName(resolved.entry_name)) throw RuntimeFailure{kFailureBadFileName, ""};
  if (resolved.is_directory) throw RuntimeFailure{kFailurePathFileAccess, ""};
  final_path_ = resolved.host_path;
  std::string dir = resolved.parent_path == "/" ? "" : resolved.parent_path;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string temp = dir + "/." + resolved.entry_name + "." + std::to_string(attempt) + ".tmp";
    int err = host_.CreateNew(temp, &fd_);
    if (err == 0) {
      temp_path_ = temp;
      return;
    }
    if (err != EEXIST) FailWithErrno(err);
  }
  FailWithErrno(EEXIST);
}

TextOutput::~TextOutput() {
  Abandon();
}

void TextOutput::Fail(int err) {
  Abandon();
  FailWithErrno(err);
}

void TextOutput::FlushBuffer() {
  if (buffer_.empty()) return;
  int err = host_.Write(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (err != 0) Fail(err);
}

void TextOutput::WriteLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kWriteChunk) FlushBuffer();
}

void TextOutput::Commit() {
  if (fd_ < 0) return;
  FlushBuffer();
  int err = host_.Sync(fd_);
  if (err != 0) Fail(err);
  int fd = fd_;
  fd_ = -1;
  err = host_.Close(fd);
  if (err != 0) Fail(err);
  err = host_.Rename(temp_path_, final_path_);
  if (err != 0) Fail(err);
  temp_path_.clear();
}

void TextOutput::Abandon() {
  buffer_.clear();
  if (fd_ >= 0) host_.Close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) host_.Remove(temp_path_);
  temp_path_.clear();
}

}  // namespace freshet
