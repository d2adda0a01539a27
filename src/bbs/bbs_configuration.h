// The board's own configuration, MAKEWILD.DAT: found in the current
// directory or along the DOS search path, read once, never written. It gives
// the board name and the directory of the file database.
#ifndef FRESHET_BBS_BBS_CONFIGURATION_H_
#define FRESHET_BBS_BBS_CONFIGURATION_H_

#include "run/program.h"

namespace freshet {

// Locates, reads and checks MAKEWILD.DAT; sets the board name and the file
// database directory. Returns only on success, with the failure note empty.
void ReadBbsConfig(Program& program);

}  // namespace freshet

#endif  // FRESHET_BBS_BBS_CONFIGURATION_H_
