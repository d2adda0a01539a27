// The board's own configuration, MAKEWILD.DAT: found in the current
// directory or along the DOS search path, read once, never written. It gives
// the board name and the directory of the file database.
#ifndef FRESHET_BBS_BBS_CONFIGURATION_H_
#define FRESHET_BBS_BBS_CONFIGURATION_H_

#include <cstdint>

#include "common/run_state.h"
#include "common/status.h"
#include "dos/dos_services.h"

namespace freshet {

// Locates, reads and checks MAKEWILD.DAT; sets the board name and the file
// database directory. While it works, the failure note says that MAKEWILD.DAT
// cannot be found; a failure that it finds itself sets its own note. On
// success the failure note is empty again.
Status ReadBbsConfig(DosServices& dos, BoardFiles& board, ReportNotes& notes);

}  // namespace freshet

#endif  // FRESHET_BBS_BBS_CONFIGURATION_H_
