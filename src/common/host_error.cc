/*
 * Turns a stored failure value into words: the program's own negative values and EXDEV are
 * answered first, so that strerror is left with the host's other errno numbers.
 */
#include "common/host_error.h"

#include <cstring>

namespace freshet {

std::string HostError::Reason() const {
  if (value_ == kNotRegularFile) return "Not a regular file";
  if (value_ == kMoved) return "A folder on the way was moved while it was followed";
  if (value_ == kUntrustedLink) {
    return "A symlink on the way belongs to another account, and a run as root follows none of "
           "those";
  }
  // The one place the program takes it (see LeavesFolder).
  if (value_ == EXDEV) return "A symlink or \"..\" leads out of the folder it must stay in";
  return std::strerror(value_);
}

}  // namespace freshet
