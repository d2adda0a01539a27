// What the sysop is told of configuration lines that the reader leaves out
// or cuts. The reader itself ignores a line it does not know and takes an
// OUTFILE= line as far as it goes, as it always has; these warnings only say
// so, so that a one-character slip never passes unseen.
#ifndef FRESHET_RUN_CONFIGURATION_WARNINGS_H_
#define FRESHET_RUN_CONFIGURATION_WARNINGS_H_

#include <string>

#include "common/output_spec.h"

namespace freshet {

// A line that is none of the keys: why it is ignored, when it looks like a
// key that was meant (misspelt, blanks before the key or around its "=", a
// byte-order mark before it, no "="); "" for a remark (an empty line, or one
// that starts with ";", "#" or "REM ") or any other line.
std::string IgnoredLineWarning(const std::string& raw_line);

// Why an OUTFILE= line is skipped, or what it does that its words may not
// say: a blank inside the bulletin's name (the rest is taken as options), an
// option word that is not exactly /CLS or /PAUSE (what the bulletin does with
// it); "" when it is taken as written.
std::string OutfileWarning(const OutfileLine& line);

// An OUTFILE= line whose bulletin an earlier line names too (the same file
// on the host, whatever the spelling), which host_path is: "line 3: ..."
// says that it is written once, as the earlier line asks.
std::string SameBulletinWarning(const OutputSpec& later, const OutputSpec& first,
                                const std::string& host_path);

// The line as the sysop wrote it, for a warning: quoted, and cut when long
// (standard error shows its bytes outside printable ASCII, a byte-order mark
// among them, as \xNN).
std::string QuotedLine(const std::string& raw_line);

}  // namespace freshet

#endif  // FRESHET_RUN_CONFIGURATION_WARNINGS_H_
