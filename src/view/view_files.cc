#include "view/view_files.h"

namespace freshet {
namespace {

// Output gathered before it is written out.
constexpr size_t kFlushBytes = 64 * 1024;

// Why a path that is not a regular file is not read.
std::string NotRegularText(FileKind kind) {
  switch (kind) {
    case FileKind::kFifo:
      return "a FIFO, not a regular file";
    case FileKind::kCharacterDevice:
      return "a character device, not a regular file";
    case FileKind::kBlockDevice:
      return "a block device, not a regular file";
    case FileKind::kSocket:
      return "a socket, not a regular file";
    case FileKind::kRegular:
    case FileKind::kDirectory:
    case FileKind::kOther:
      break;
  }
  return "not a regular file";
}

}  // namespace

bool ReadBulletinFile(const std::string& path, std::string* bytes, std::string* error) {
  PlainFileRead read = ReadPlainFile(path, kMaxBulletinBytes, bytes);
  if (read.ok()) return true;
  if (read.error != 0) {
    *error = ErrorText(read.error);
  } else if (read.too_large) {
    *error = "larger than " + std::to_string(kMaxBulletinBytes / kBytesPerMebibyte) +
             " MiB, the most freshet-view shows";
  } else {
    *error = NotRegularText(read.kind);
  }
  return false;
}

std::string BaseName(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  size_t start = path.find_last_of('/', end);
  start = start == std::string::npos ? 0 : start + 1;
  return path.substr(start, end + 1 - start);
}

int ViewOutput::OpenFile(const std::string& path) {
  to_file_ = true;
  return file_.Open(path);
}

int ViewOutput::Flush(bool now) {
  if (pending_.empty() || (!now && pending_.size() < kFlushBytes)) return 0;
  int error = to_file_ ? file_.Write(pending_) : WriteAll(kStandardOutput, pending_);
  pending_.clear();
  return error;
}

int ViewOutput::Finish() {
  int error = Flush(/*now=*/true);
  if (error == 0 && to_file_) error = file_.Commit();
  return error;
}

}  // namespace freshet
