/*
 * Puts a HostError into words, testing for kNotRegularFile before asking strerror.
 */
#include "platform/host_error.h"

#include <cstring>

namespace freshet {

std::string HostError::Reason() const {
  if (value_ == kNotRegularFile) return "Not a regular file";
  return std::strerror(value_);
}

}  // namespace freshet
