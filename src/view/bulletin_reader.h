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

// Splits the bytes of a bulletin into lines and each line into coloured
// spans. A colour change lasts until the next one, across line ends. Any bytes
// at all are accepted: what is not a colour code, a clear-screen or a pause
// line is text, byte for byte.
std::vector<BulletinLine> ReadBulletin(std::string_view bytes);

}  // namespace freshet

#endif  // FRESHET_VIEW_BULLETIN_READER_H_
