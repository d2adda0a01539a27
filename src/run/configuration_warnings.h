// What the sysop is told of configuration lines that the reader leaves out
// or cuts. The reader itself ignores a line it does not know and takes an
// OUTFILE= line as far as it goes, as it always has; these warnings only say
// so, so that a one-character slip never passes unseen.
#ifndef FRESHET_RUN_CONFIGURATION_WARNINGS_H_
#define FRESHET_RUN_CONFIGURATION_WARNINGS_H_

#include <string>

namespace freshet {

// A line that is none of the keys: why it is ignored, when it looks like a
// key that was meant (misspelt, blanks before the key or around its "=", a
// byte-order mark before it, no "="); "" for a remark (an empty line, or one
// that starts with ";", "#" or "REM ") or any other line.
std::string IgnoredLineWarning(const std::string& raw_line);

// What became of an OUTFILE= line.
enum class OutfileFate {
  kTaken,       // the bulletin was taken: its options may still cut it
  kNoFullPath,  // skipped: the name has no drive letter, colon and backslash
  kTooMany,     // skipped: ten bulletins are taken already
};

// Why an OUTFILE= line is skipped, or what of it is cut (a blank inside the
// bulletin's name, so that the rest is taken as options; an option that is
// not /CLS or /PAUSE); "" when it is taken as written. spec is the line's
// value as the reader keeps it.
std::string OutfileWarning(const std::string& spec, OutfileFate fate);

// The line as the sysop wrote it, for a warning: quoted, a byte-order mark
// and control bytes shown as \xNN.
std::string QuotedLine(const std::string& raw_line);

}  // namespace freshet

#endif  // FRESHET_RUN_CONFIGURATION_WARNINGS_H_
