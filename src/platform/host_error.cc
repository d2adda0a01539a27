#include "platform/host_error.h"

#include <cstring>

namespace freshet {

std::string HostError::Reason() const {
  return std::strerror(value_);
}

}  // namespace freshet
