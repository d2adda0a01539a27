// Why a call to the host failed.
//
// The host reports a failure as an errno value. It travels through the
// program as a HostError, a type of its own, so that it can never be taken
// for one of the DOS machine's codes (a DOS error, a result code, a failure
// number): the one table in platform/errno_map.h turns it into those.
#ifndef FRESHET_COMMON_HOST_ERROR_H_
#define FRESHET_COMMON_HOST_ERROR_H_

#include <cerrno>
#include <string>

namespace freshet {

class HostError {
 public:
  // Success.
  constexpr HostError() = default;
  static constexpr HostError FromErrno(int value) { return HostError(value); }
  // What a FIFO, a device or a socket is where the program wants a regular
  // file: no errno says it, so it has a value of its own.
  static constexpr HostError NotRegularFile() { return HostError(kNotRegularFile); }
  // The reasons the program itself gives.
  static constexpr HostError NoSuchFile() { return HostError(ENOENT); }
  static constexpr HostError IsADirectory() { return HostError(EISDIR); }
  // A path that would lead out of the folder it must stay in.
  static constexpr HostError LeavesFolder() { return HostError(EXDEV); }
  // A folder that a walk went through was moved while it went on: where
  // ".." leads is no longer the folder it came from.
  static constexpr HostError Moved() { return HostError(kMoved); }
  // A walk with root's rights met a symlink that another account made,
  // which could lead anywhere that account chose: it is not followed.
  static constexpr HostError UntrustedLink() { return HostError(kUntrustedLink); }

  constexpr bool ok() const { return value_ == 0; }
  constexpr int errno_value() const { return value_; }
  // The host's own words for it: "No such file or directory".
  std::string Reason() const;

  constexpr bool operator==(const HostError&) const = default;

 private:
  // No errno value is negative.
  static constexpr int kNotRegularFile = -1;
  static constexpr int kMoved = -2;
  static constexpr int kUntrustedLink = -3;

  constexpr explicit HostError(int value) : value_(value) {}
  int value_ = 0;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_HOST_ERROR_H_
