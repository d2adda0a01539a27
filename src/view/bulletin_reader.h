// A bulletin as the board shows it: lines of coloured text.
//
// A bulletin is a text file in code page 437 whose lines end in CR LF (a bare
// LF also ends a line). Inside a line, "@" + two hexadecimal digits + "@" is a
// colour change: the first digit is the background colour, the second the
// foreground colour, both in the PC's 16-colour palette. A line that is
// exactly "@CLS@" clears the screen, a line that is exactly "@PAUSE@" asks the
// caller to press a key. Lines starting with "!|" are RIP graphics commands
// (the preamble of a ".RIP" bulletin); the board's text display shows them as
// they stand, without reading colour codes in them.
#ifndef FRESHET_VIEW_BULLETIN_READER_H_
#define FRESHET_VIEW_BULLETIN_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace freshet {

// A PC text attribute: background colour in the high four bits, foreground
// colour in the low four bits (0 black ... 7 light grey, 8 dark grey ... 15
// white). A background of 8-15 is shown as the bright colour, never as blink.
inline uint8_t AttributeBackground(uint8_t attribute) {
  return attribute >> 4;
}
inline uint8_t AttributeForeground(uint8_t attribute) {
  return attribute & 0x0F;
}

// Light grey on black: the colour of a bulletin before its first colour code.
inline constexpr uint8_t kDefaultAttribute = 0x07;

// What the board shows for a "@PAUSE@" line: bright white on blue.
inline constexpr std::string_view kPausePromptText = "Press any key to continue";
inline constexpr uint8_t kPausePromptAttribute = 0x1F;

// A run of text in one colour; text holds the file's bytes (code page 437),
// never empty.
struct ColourSpan {
  uint8_t attribute = kDefaultAttribute;
  std::string text;

  bool operator==(const ColourSpan&) const = default;
};

enum class BulletinLineKind {
  kText,         // spans of coloured text (no spans: an empty line)
  kClearScreen,  // "@CLS@"
  kPause,        // "@PAUSE@"
  kRipCommand,   // a "!|" line, one span in the default colour
};

struct BulletinLine {
  BulletinLineKind kind = BulletinLineKind::kText;
  std::vector<ColourSpan> spans;

  bool operator==(const BulletinLine&) const = default;
};

// Receives a bulletin part by part, in the order of the file: the text of a
// line in runs of one colour, then the line's end. Either call returns false
// to stop the reading there.
class BulletinSink {
 public:
  virtual ~BulletinSink() = default;

  // A run of a kText or kRipCommand line's text in one colour: never empty,
  // at most kMaxTextPart bytes of the file (code page 437). A line's text may
  // come in any number of runs, and two runs in a row may have one colour.
  virtual bool Text(uint8_t attribute, std::string_view text) = 0;
  // The end of a line: after its runs, or alone for an empty text line, a
  // "@CLS@" or a "@PAUSE@" line.
  virtual bool EndLine(BulletinLineKind kind) = 0;
};

inline constexpr size_t kMaxTextPart = 64 * 1024;

// Reads the bytes of a bulletin into sink, line by line and run by run, so
// that a caller can show a bulletin of any size piece by piece. A colour
// change lasts until the next one, across line ends. Any bytes at all are
// accepted: what is not a colour code, a clear-screen or a pause line is
// text, byte for byte. False when the sink stopped the reading.
bool ReadBulletin(std::string_view bytes, BulletinSink* sink);

// The whole bulletin as lines, each line's text as coloured spans (runs of
// one colour joined).
std::vector<BulletinLine> ReadBulletin(std::string_view bytes);

}  // namespace freshet

#endif  // FRESHET_VIEW_BULLETIN_READER_H_
