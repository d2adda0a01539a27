// Standard error.
#ifndef FRESHET_PLATFORM_ERROR_STREAM_H_
#define FRESHET_PLATFORM_ERROR_STREAM_H_

#include <string>

#include "common/host_error.h"
#include "platform/file_info.h"

namespace freshet {

class ErrorStream {
 public:
  virtual ~ErrorStream() = default;

  virtual void WriteError(const std::string& text) = 0;
  // Which file standard error is (to know the journal by).
  virtual HostError ErrorStreamIdentity(FileIdentity* identity) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ERROR_STREAM_H_
