#include "platform/errno_map.h"

#include <cerrno>

namespace freshet {
namespace {

// Each row: a host errno value, the DOS error it is, and the failure number
// it is. A DOS error stands for the failure number of its first row, so the
// order of the rows matters: EIO comes before ENOSPC (both are DOS's general
// failure, which is failure 72), EACCES before EISDIR. The row without an
// errno value is a DOS error that no host call gives.
struct Row {
  int err;
  DosError dos_error;
  FailureNumber failure;
};

// A FIFO, a device or a socket where a regular file should be is refused as
// DOS refuses access.
constexpr int kNotRegular = HostError::NotRegularFile().errno_value();
// A folder moved under a walk: where the walk would go cannot be trusted.
constexpr int kMoved = HostError::Moved().errno_value();
// A link that root does not follow is as a file it may not reach.
constexpr int kUntrustedLink = HostError::UntrustedLink().errno_value();

constexpr Row kTable[] = {
    {ENOENT, DosError::kFileNotFound, FailureNumber::kFileNotFound},
    {ENOTDIR, DosError::kPathNotFound, FailureNumber::kPathNotFound},
    {ELOOP, DosError::kPathNotFound, FailureNumber::kPathNotFound},
    {ENAMETOOLONG, DosError::kPathNotFound, FailureNumber::kBadFileName},
    {EMFILE, DosError::kTooManyOpenFiles, FailureNumber::kTooManyFiles},
    {ENFILE, DosError::kTooManyOpenFiles, FailureNumber::kTooManyFiles},
    {EACCES, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {EPERM, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {EROFS, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {EXDEV, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {ETXTBSY, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {kNotRegular, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {kMoved, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {kUntrustedLink, DosError::kAccessDenied, FailureNumber::kPermissionDenied},
    {EISDIR, DosError::kAccessDenied, FailureNumber::kPathFileAccess},
    {EBADF, DosError::kInvalidHandle, FailureNumber::kPathFileAccess},
    {0, DosError::kInvalidDrive, FailureNumber::kDeviceUnavailable},
    {ENOMEDIUM, DosError::kDriveNotReady, FailureNumber::kDiskNotReady},
    {ENXIO, DosError::kDriveNotReady, FailureNumber::kDiskNotReady},
    {EIO, DosError::kGeneralFailure, FailureNumber::kDiskMedia},
    {ENOSPC, DosError::kGeneralFailure, FailureNumber::kDiskFull},
    {EDQUOT, DosError::kGeneralFailure, FailureNumber::kDiskFull},
    {EFBIG, DosError::kGeneralFailure, FailureNumber::kDiskFull},
};

// Anything else.
constexpr DosError kOtherDosError = DosError::kGeneralFailure;
constexpr FailureNumber kOtherFailure = FailureNumber::kPathFileAccess;

const Row* RowOf(HostError error) {
  for (const Row& row : kTable) {
    if (row.err != 0 && row.err == error.errno_value()) return &row;
  }
  return nullptr;
}

}  // namespace

DosError DosErrorOf(HostError error) {
  if (error.ok()) return DosError::kNone;
  const Row* row = RowOf(error);
  return row != nullptr ? row->dos_error : kOtherDosError;
}

FailureNumber FailureNumberOf(HostError error) {
  if (error.ok()) return FailureNumber::kNone;
  const Row* row = RowOf(error);
  return row != nullptr ? row->failure : kOtherFailure;
}

FailureNumber FailureNumberOf(DosError error) {
  if (error == DosError::kNone) return FailureNumber::kNone;
  for (const Row& row : kTable) {
    if (row.dos_error == error) return row.failure;
  }
  return kOtherFailure;
}

}  // namespace freshet
