// The configuration file: which bulletins to write ("OUTFILE="), which file
// areas to leave out ("EXCLUDE=") and how many days back an upload counts as
// new ("DAYSOLD=").
#ifndef FRESHET_RUN_CONFIGURATION_H_
#define FRESHET_RUN_CONFIGURATION_H_

#include <string>

#include "run/program.h"

namespace freshet {

// Reads the configuration file named in the run state into the output specs,
// the excluded areas and the cut-off day. A file that is refused ends the run
// through the bad-format report.
void ReadConfiguration(Program& program);

// Ends the run: the configuration file was refused, whatever its name.
[[noreturn]] void BadFormatReport(Program& program);

// The configuration lines, one at a time, into the run state. Returns false
// when the line makes the file bad (a format error in an exclusion list, a
// DAYSOLD value out of range).
bool ApplyConfigurationLine(const std::string& line, int32_t today, RunState& state);

}  // namespace freshet

#endif  // FRESHET_RUN_CONFIGURATION_H_
