// The configuration file: which bulletins to write ("OUTFILE="), which file
// areas to leave out ("EXCLUDE=") and how many days back an upload counts as
// new ("DAYSOLD=").
#ifndef FRESHET_RUN_CONFIGURATION_H_
#define FRESHET_RUN_CONFIGURATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_state.h"
#include "common/status.h"
#include "console/console_screen.h"
#include "dos/dos_machine.h"

namespace freshet {

// The context line of the bad-format report.
inline constexpr char kBadFormatNote[] =
    "Configuration file: FRESHET.CFG bad format. See documentation.";

// The most warnings that one configuration file gives; one more line says
// how many were left unsaid.
constexpr size_t kMostConfigurationWarnings = 20;

// Reads the configuration file (its full DOS name) into the settings, showing
// the step on row 7; today is today's day number. A file that is refused, and
// any failure while it is read, is the bad-format report: a fatal status
// without a failure number whose context line is kBadFormatNote and whose
// problem names the file, the line and the fault. What the sysop should know of lines that were
// ignored, skipped or cut, and of a file without a DAYSOLD= line, goes to warnings (each naming the
// file, the line and the line as written): at most kMostConfigurationWarnings of them, then one
// that counts the rest.
Status ReadConfiguration(DosMachine& machine, ConsoleScreen& screen,
                         const std::string& config_file_name, int32_t today, Settings& settings,
                         std::vector<std::string>* warnings);

// One configuration line into the settings. A line that makes the file bad
// (a format error in an exclusion list, a DAYSOLD value out of range) is a
// fatal status without a failure number whose problem says why; a DAYSOLD
// value too large to be held is the run-time failure "overflow". *warning is
// what the sysop should know of the line ("" for nothing), *days_old is set
// when it is a DAYSOLD= line.
Status ApplyConfigurationLine(const std::string& line, int32_t today, Settings& settings,
                              std::string* warning = nullptr, bool* days_old = nullptr);

}  // namespace freshet

#endif  // FRESHET_RUN_CONFIGURATION_H_
