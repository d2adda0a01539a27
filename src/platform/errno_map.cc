#include "platform/errno_map.h"

#include <cerrno>

#include "common/failure_codes.h"

namespace freshet {
namespace {

struct ErrnoRow {
  int err;
  ErrnoMeaning meaning;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, {kDosFileNotFound, kFailureFileNotFound}},
    {ENOTDIR, {kDosPathNotFound, kFailurePathNotFound}},
    {ELOOP, {kDosPathNotFound, kFailurePathNotFound}},
    {ENAMETOOLONG, {kDosPathNotFound, kFailureBadFileName}},
    {EMFILE, {kDosTooManyOpenFiles, kFailureTooManyFiles}},
    {ENFILE, {kDosTooManyOpenFiles, kFailureTooManyFiles}},
    {EACCES, {kDosAccessDenied, kFailurePermissionDenied}},
    {EPERM, {kDosAccessDenied, kFailurePermissionDenied}},
    {EROFS, {kDosAccessDenied, kFailurePermissionDenied}},
    {ETXTBSY, {kDosAccessDenied, kFailurePermissionDenied}},
    {EISDIR, {kDosAccessDenied, kFailurePathFileAccess}},
    {EBADF, {kDosInvalidHandle, kFailurePathFileAccess}},
    {ENOSPC, {kDosGeneralFailure, kFailureDiskFull}},
    {EDQUOT, {kDosGeneralFailure, kFailureDiskFull}},
    {EFBIG, {kDosGeneralFailure, kFailureDiskFull}},
    {ENOMEDIUM, {kDosDriveNotReady, kFailureDiskNotReady}},
    {ENXIO, {kDosDriveNotReady, kFailureDiskNotReady}},
    {EIO, {kDosGeneralFailure, kFailureDiskMedia}},
};

}  // namespace

ErrnoMeaning MapErrno(int err) {
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.err == err) return row.meaning;
  }
  return {kDosGeneralFailure, kFailurePathFileAccess};
}

}  // namespace freshet
