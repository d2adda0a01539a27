// What a failed call of the DOS machine was about.
#ifndef FRESHET_DOS_DOS_FAILURE_H_
#define FRESHET_DOS_DOS_FAILURE_H_

#include <string>

#include "common/failure_codes.h"
#include "common/host_error.h"

namespace freshet {

// What the machine's last failed call was about, as DOS keeps it for its
// "extended error" service: the DOS error, the name the program gave, the
// host path it led to and the host's reason.
struct DosFailure {
  DosError error = DosError::kNone;
  std::string dos_name;
  std::string host_path;
  HostError host_error;
  // The machine's own reason, when no host call failed ("drive D: is not
  // mapped (FRESHET_DRIVES=C=/srv/bbs/c)").
  std::string reason;
};

}  // namespace freshet

#endif  // FRESHET_DOS_DOS_FAILURE_H_
