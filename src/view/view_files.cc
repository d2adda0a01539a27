/*
 * Reads a whole bulletin, turning a failure into a one-line reason, and passes rendered text on in
 * chunks. The chunks go to standard output, or to a file once OpenFile has been called; that file
 * is committed only by Finish, after the last chunk.
 */
#include "view/view_files.h"

namespace freshet {
namespace {

// Output gathered before it is written out.
constexpr size_t kFlushBytes = 64 * 1024;

// Why a path that is not a regular file is not read.
std::string NotRegularText(SpecialFileKind kind) {
  switch (kind) {
    case SpecialFileKind::kFifo:
      return "a FIFO, not a regular file";
    case SpecialFileKind::kCharacterDevice:
      return "a character device, not a regular file";
    case SpecialFileKind::kBlockDevice:
      return "a block device, not a regular file";
    case SpecialFileKind::kSocket:
      return "a socket, not a regular file";
    case SpecialFileKind::kNone:
      break;
  }
  return "not a regular file";
}

}  // namespace

bool ReadBulletinFile(ViewerHost& viewer, const std::string& path, std::string* bytes,
                      std::string* error) {
  ViewerRead read = viewer.ReadWholeFile(path, kMaxBulletinBytes, bytes);
  if (read.ok()) return true;
  // The kind of file explains the refusal only when there is neither a host error nor too large a
  // size.
  if (!read.error.ok()) {
    *error = read.error.Reason();
  } else if (read.too_large) {
    *error = "larger than " + std::to_string(kMaxBulletinBytes / kBytesPerMebibyte) +
             " MiB, the most freshet-view shows";
  } else {
    *error = NotRegularText(read.kind);
  }
  return false;
}

// Trailing slashes are skipped: "DISP/" has end 3 and start 0, giving "DISP". A path of slashes
// alone, or an empty one, comes back unchanged.
std::string BaseName(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  size_t start = path.find_last_of('/', end);
  start = start == std::string::npos ? 0 : start + 1;
  return path.substr(start, end + 1 - start);
}

HostError ViewOutput::OpenFile(const std::string& path, uint32_t* owner) {
  file_ = std::make_unique<ViewerOutputFile>(viewer_);
  return file_->Open(path, owner);
}

HostError ViewOutput::Flush(bool now) {
  if (pending_.empty() || (!now && pending_.size() < kFlushBytes)) return HostError();
  HostError err = file_ ? file_->Write(pending_) : viewer_.WriteOutput(pending_);
  pending_.clear();
  return err;
}

HostError ViewOutput::Finish() {
  HostError err = Flush(/*now=*/true);
  // A failed last write must not put an incomplete file in place.
  if (err.ok() && file_) err = file_->Commit();
  return err;
}

}  // namespace freshet
