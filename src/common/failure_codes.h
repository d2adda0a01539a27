// The numbers in which the emulated DOS machine reports a failure.
#ifndef FRESHET_COMMON_FAILURE_CODES_H_
#define FRESHET_COMMON_FAILURE_CODES_H_

namespace freshet {

// DOS error numbers. The guarded DOS services report 256 + one of these.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosInvalidDrive = 15;
constexpr int kDosNoMoreFiles = 18;
constexpr int kDosDriveNotReady = 21;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosResultBase = 256;

// Failure numbers of run-time failures (the text-file facility and the
// rest of the platform), as the fatal report shows them.
constexpr int kFailureFileNotFound = 53;
constexpr int kFailureDiskFull = 61;
constexpr int kFailureBadFileName = 64;
constexpr int kFailureTooManyFiles = 67;
constexpr int kFailureDeviceUnavailable = 68;
constexpr int kFailurePermissionDenied = 70;
constexpr int kFailureDiskNotReady = 71;
constexpr int kFailureDiskMedia = 72;
constexpr int kFailurePathFileAccess = 75;
constexpr int kFailurePathNotFound = 76;

}  // namespace freshet

#endif  // FRESHET_COMMON_FAILURE_CODES_H_
