// Why a call to the host failed.
//
// The host reports a failure as an errno value. It travels through the
// program as a HostError, a type of its own, so that it can never be taken
// for one of the DOS machine's codes (a DOS error, a result code, a failure
// number): the one table in platform/errno_map.h turns it into those.
#ifndef FRESHET_PLATFORM_HOST_ERROR_H_
#define FRESHET_PLATFORM_HOST_ERROR_H_

#include <string>

namespace freshet {

class HostError {
 public:
  // Success.
  constexpr HostError() = default;
  static constexpr HostError FromErrno(int value) { return HostError(value); }

  constexpr bool ok() const { return value_ == 0; }
  constexpr int errno_value() const { return value_; }
  // The host's own words for it: "No such file or directory".
  std::string Reason() const;

  constexpr bool operator==(const HostError&) const = default;

 private:
  constexpr explicit HostError(int value) : value_(value) {}
  int value_ = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_ERROR_H_
