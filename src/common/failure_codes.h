// The codes in which the emulated DOS machine and the program report a
// failure. Each kind of code has a type of its own, so that one is never
// taken for another.
#ifndef FRESHET_COMMON_FAILURE_CODES_H_
#define FRESHET_COMMON_FAILURE_CODES_H_

#include <cstdint>

namespace freshet {

// DOS error numbers, as the DOS services report them (256 + the number).
enum class DosError : int16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kDriveNotReady = 21,
  kGeneralFailure = 31,
};

// What a DOS error means, in words: "file not found".
constexpr const char* DosErrorMeaning(DosError error) {
  switch (error) {
    case DosError::kNone:
      return "no error";
    case DosError::kInvalidFunction:
      return "invalid function";
    case DosError::kFileNotFound:
      return "file not found";
    case DosError::kPathNotFound:
      return "path not found";
    case DosError::kTooManyOpenFiles:
      return "too many open files";
    case DosError::kAccessDenied:
      return "access denied";
    case DosError::kInvalidHandle:
      return "invalid handle";
    case DosError::kInvalidDrive:
      return "invalid drive";
    case DosError::kNoMoreFiles:
      return "no more files";
    case DosError::kDriveNotReady:
      return "drive not ready";
    case DosError::kGeneralFailure:
      return "general failure";
  }
  return "unknown error";
}

// What a guarded DOS service reports for a DOS error: 256 + its number.
constexpr int16_t kDosResultBase = 256;
constexpr int16_t DosResult(DosError error) {
  return error == DosError::kNone
             ? 0
             : static_cast<int16_t>(kDosResultBase + (static_cast<int16_t>(error) & 0xFF));
}

// Failure numbers of run-time failures (the text files and the rest of the
// platform's own operations), as the fatal report shows them. kNone stands
// for a failure that the program found itself.
enum class FailureNumber : int16_t {
  kNone = 0,
  kOverflow = 6,   // a value too large to be held
  kInternal = 51,  // a fault inside the program itself
  kFileNotFound = 53,
  kDiskFull = 61,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMedia = 72,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

constexpr int16_t NumberOf(FailureNumber n) {
  return static_cast<int16_t>(n);
}

// From this number on the fatal report shows the disk-failure lines.
constexpr FailureNumber kFirstDiskFailure = FailureNumber::kPermissionDenied;
// Up to this number the disk-failure lines have a text and a wait.
constexpr FailureNumber kLastTextedDiskFailure = FailureNumber::kDiskMedia;

}  // namespace freshet

#endif  // FRESHET_COMMON_FAILURE_CODES_H_
