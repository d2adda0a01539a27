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

// The context line of every failure while MAKEWILD.DAT is read, but the
// ones that the reader finds in the file (which name their own).
inline constexpr char kMakewildStepNote[] = "Unable to locate MAKEWILD.DAT in the DOS path.";

// Locates, reads and checks MAKEWILD.DAT; sets the board name and the file
// database directory.
Status ReadBbsConfig(DosServices& dos, BoardFiles& board);

}  // namespace freshet

#endif  // FRESHET_BBS_BBS_CONFIGURATION_H_
