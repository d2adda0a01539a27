// An OUTFILE= line of the configuration file, read once.
//
// Its value is the bulletin's full DOS name, optionally followed by blanks
// and options. What the line asks for is decided here and nowhere else: the
// bulletin's name, whether it starts with "@CLS@" and ends with "@PAUSE@",
// whether it carries the colour codes and the RIP header, and what of the
// line is not as the sysop may have meant it. The screen, the listing
// writer, the configuration warnings and a check all take this one value.
//
// The bulletin format reads the options as it always has: the option text
// (from the name's first blank on) that holds "/CLS" anywhere clears the
// screen first, one that holds "/PAUSE" anywhere pauses after the listing, so
// "/CLSX" counts as "/CLS". The whole value holding ".BBS" or ".RIP" anywhere
// gives the colour codes; a name that ends in ".RIP" gets the RIP header.
#ifndef FRESHET_COMMON_OUTPUT_SPEC_H_
#define FRESHET_COMMON_OUTPUT_SPEC_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace freshet {

// At most ten bulletins per configuration file.
constexpr int kMaximumOutputSpecs = 10;

inline constexpr std::string_view kClearOption = "/CLS";
inline constexpr std::string_view kPauseOption = "/PAUSE";

// One accepted OUTFILE= value.
struct OutputSpec {
  // The value as it is kept: blanks removed at both ends, inner blanks kept
  // ("C:\BBS\X.BBS  /PAUSE").
  std::string text;
  // The bulletin's DOS name: the text up to its first blank.
  std::string name;
  // The option text: from the first blank to the end ("" without one).
  std::string options;
  bool clear_first = false;   // the options hold "/CLS"
  bool pause_after = false;   // the options hold "/PAUSE"
  bool colour_codes = false;  // the text holds ".BBS" or ".RIP"
  bool rip_header = false;    // the name ends in ".RIP"
  // The first word of the options that is not exactly /CLS or /PAUSE, as the
  // line has it; "" when every word is one of them.
  std::string odd_word;
  // Where the line stands in the configuration file, and the line as the
  // file has it (for a warning); 0 and "" for a value not read from a file.
  int line_number = 0;
  std::string line;
};

// The value of an OUTFILE= line (the text after the key, in capitals, with
// its leading blanks removed) made into its spec.
OutputSpec ParseOutputSpec(std::string_view value);

// What becomes of an OUTFILE= line.
enum class OutfileFate {
  kTaken,       // the bulletin is written
  kNoFullPath,  // skipped: the name has no drive letter, colon and backslash
  kTooMany,     // skipped: ten bulletins are taken already
};

struct OutfileLine {
  OutfileFate fate = OutfileFate::kTaken;
  OutputSpec spec;  // as the line would have it, taken or not
};

// An OUTFILE= line's value, with `taken` lines accepted before it: it is
// taken when fewer than ten are, and its value starts with a drive letter, a
// colon and a backslash (the first ":\" of it at its second character).
OutfileLine ReadOutfileValue(std::string_view value, size_t taken);

// What an option word does: sets the clear, the pause, both, or nothing.
struct OptionEffect {
  bool clear_first = false;
  bool pause_after = false;
};
OptionEffect EffectOf(std::string_view word);

}  // namespace freshet

#endif  // FRESHET_COMMON_OUTPUT_SPEC_H_
