// The one table that turns the host's reason for a failure into the DOS
// machine's terms: the DOS error that a DOS service reports, and the failure
// number of a run-time failure.
#ifndef FRESHET_PLATFORM_ERRNO_MAP_H_
#define FRESHET_PLATFORM_ERRNO_MAP_H_

#include "common/failure_codes.h"
#include "common/host_error.h"

namespace freshet {

// What a DOS service reports when the host call under it failed.
DosError DosErrorOf(HostError error);
// The failure number of a run-time failure whose host call failed.
FailureNumber FailureNumberOf(HostError error);
// The failure number of a run-time failure that the DOS machine reported
// (a name that could not be resolved).
FailureNumber FailureNumberOf(DosError error);

}  // namespace freshet

#endif  // FRESHET_PLATFORM_ERRNO_MAP_H_
