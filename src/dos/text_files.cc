#include "dos/text_files.h"

#include <cerrno>
#include <cstring>

#include "platform/errno_map.h"

namespace freshet {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;
constexpr int kTempAttempts = 100;

// A DOS file name cannot hold these.
bool IsBadFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (unsigned char c : name) {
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
  if (dos_name.find('\0') != std::string_view::npos) {
    return Status::Fatal(FailureNumber::kBadFileName,
                         ProblemOf("cannot open", what, dos_name.substr(0, dos_name.find('\0')), "",
                                   HostError(), "the name holds a NUL byte"));
  }
  DosError error = machine.Resolve(dos_name, resolved);
  if (error != DosError::kNone) {
    return Status::Fatal(FailureNumberOf(error),
                         Problem::Of(machine.last_failure(), "cannot find", std::string(what)));
  }
  return Status::Ok();
}

}  // namespace

// --- TextInput

TextInput::~TextInput() {
  Close();
}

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
        ProblemOf("cannot open", what, dos_name, host_path_, HostError::FromErrno(EISDIR)));
  }
  if (!resolved.exists) return Failed("cannot open", HostError::FromErrno(ENOENT));
  HostError err = host_.OpenForReading(resolved.host_path, &fd_);
  if (!err.ok()) {
    fd_ = -1;
    return Failed("cannot open", err);
  }
  offset_ = 0;
  buffer_.resize(kReadChunk);
  begin_ = end_ = 0;
  at_end_ = false;
  return Status::Ok();
}

void TextInput::Close() {
  if (fd_ >= 0) {
    HostError ignored = host_.Close(fd_);
    (void)ignored;
  }
  fd_ = -1;
}

Status TextInput::Fill(bool* filled) {
  *filled = false;
  if (at_end_ || fd_ < 0) return Status::Ok();
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  size_t got = 0;
  HostError err = host_.ReadAt(fd_, offset_, buffer_.data() + end_, buffer_.size() - end_, &got);
  if (!err.ok()) return Failed("cannot read", err);
  if (got == 0) {
    at_end_ = true;
    return Status::Ok();
  }
  // A Ctrl-Z ends the file.
  if (void* z = std::memchr(buffer_.data() + end_, kCtrlZ, got)) {
    got = static_cast<size_t>(static_cast<char*>(z) - (buffer_.data() + end_));
    at_end_ = true;
  }
  offset_ += got;
  end_ += got;
  *filled = true;
  return Status::Ok();
}

Status TextInput::ReadLine(std::string* line, bool* got) {
  *got = false;
  size_t scanned = begin_;
  for (;;) {
    void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    if (lf != nullptr) {
      size_t at = static_cast<size_t>(static_cast<char*>(lf) - buffer_.data());
      size_t stop = (at > begin_ && buffer_[at - 1] == '\r') ? at - 1 : at;
      line->assign(buffer_.data() + begin_, stop - begin_);
      begin_ = at + 1;
      *got = true;
      return Status::Ok();
    }
    scanned = end_ - begin_;
    bool filled = false;
    Status status = Fill(&filled);
    if (!status.ok()) return status;
    if (!filled) break;
    scanned += begin_;
  }
  if (begin_ == end_) return Status::Ok();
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

Status TextOutput::Fail(std::string action, const std::string& host_path, HostError error) {
  Abandon();
  return Status::Fatal(FailureNumberOf(error),
                       ProblemOf(std::move(action), what_, dos_name_, host_path, error));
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
    return Status::Fatal(FailureNumber::kPathFileAccess,
                         ProblemOf("cannot create", what, dos_name, resolved.host_path,
                                   HostError::FromErrno(EISDIR)));
  }
  final_path_ = resolved.host_path;
  std::string dir = resolved.parent_path == "/" ? "" : resolved.parent_path;
  std::string temp;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    temp = dir + "/." + resolved.entry_name + "." + std::to_string(attempt) + ".tmp";
    HostError err = host_.CreateNew(temp, &fd_);
    if (err.ok()) {
      temp_path_ = temp;
      return Status::Ok();
    }
    fd_ = -1;
    if (err != HostError::FromErrno(EEXIST)) return Fail("cannot create", temp, err);
  }
  return Fail("cannot create", temp, HostError::FromErrno(EEXIST));
}

Status TextOutput::FlushBuffer() {
  if (buffer_.empty()) return Status::Ok();
  HostError err = host_.Write(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!err.ok()) return Fail("cannot write", temp_path_, err);
  return Status::Ok();
}

Status TextOutput::WriteLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kWriteChunk) return FlushBuffer();
  return Status::Ok();
}

Status TextOutput::Commit() {
  if (fd_ < 0) return Status::Ok();
  Status status = FlushBuffer();
  if (!status.ok()) return status;
  HostError err = host_.Sync(fd_);
  if (!err.ok()) return Fail("cannot write", temp_path_, err);
  int fd = fd_;
  fd_ = -1;
  err = host_.Close(fd);
  if (!err.ok()) return Fail("cannot write", temp_path_, err);
  err = host_.Rename(temp_path_, final_path_);
  if (!err.ok()) return Fail("cannot replace", final_path_, err);
  temp_path_.clear();
  return Status::Ok();
}

void TextOutput::Abandon() {
  buffer_.clear();
  if (fd_ >= 0) {
    HostError ignored = host_.Close(fd_);
    (void)ignored;
  }
  fd_ = -1;
  if (!temp_path_.empty()) {
    HostError ignored = host_.Remove(temp_path_);
    (void)ignored;
  }
  temp_path_.clear();
}

}  // namespace freshet
