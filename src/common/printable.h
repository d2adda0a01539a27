// Text from outside the program (the board's files, the configuration, the
// command line, the environment, the host's file names) as the sysop reads
// it on standard error: nothing in it can drive the reader's terminal, and
// no value can flood the line.
#ifndef FRESHET_COMMON_PRINTABLE_H_
#define FRESHET_COMMON_PRINTABLE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace freshet {

// Every byte outside printable ASCII (20h to 7Eh) shown as \xNN with capital
// digits: control bytes, DEL, and every byte from 80h up, so that neither a C1
// control (9Bh), nor its UTF-8 form (C2 9B), nor a bidirectional override
// (U+202E, E2 80 AE) reaches the terminal as itself.
std::string Printable(std::string_view text);

// The longest value echoed whole; a longer one is cut there.
inline constexpr size_t kLongestEcho = 80;
// A host path longer than this cannot name a file (the host's PATH_MAX).
inline constexpr size_t kLongestHostPath = 4096;

// A value as a line quotes it: its first `longest` characters, and "..." when
// there was more.
std::string Echo(std::string_view value, size_t longest = kLongestEcho);

}  // namespace freshet

#endif  // FRESHET_COMMON_PRINTABLE_H_
