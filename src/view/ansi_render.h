// A bulletin on an ANSI/VT terminal: 16-colour SGR codes and the UTF-8 glyphs
// of code page 437.
//
// Every byte of the bulletin's text is shown as its glyph, so no control byte
// of the file ever reaches the terminal; the only control bytes in the output
// are the ESC of the renderer's own sequences and the line feed that ends a
// line. Colours are reset at every line end.
#ifndef FRESHET_VIEW_ANSI_RENDER_H_
#define FRESHET_VIEW_ANSI_RENDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/bulletin_reader.h"

namespace freshet {

// How the text is drawn.
enum class AnsiLook {
  kColour,      // the 16 colours as SGR codes
  kMonochrome,  // no colour codes: bright text (colours 8-15) bold, text on a
                // light grey background (7 or 15) in reverse video
  kPlain,       // no escape sequences at all: the glyphs and line feeds only
};

inline constexpr char kAnsiReset[] = "\x1b[0m";
inline constexpr char kAnsiClearScreen[] = "\x1b[2J\x1b[H";

// The SGR sequence that selects a PC text attribute, e.g. "\x1b[93;40m" for
// yellow on black (0Eh); in the monochrome look "\x1b[0;1m" for it; nothing
// in the plain look.
std::string AnsiSelectAttribute(uint8_t attribute, AnsiLook look = AnsiLook::kColour);

// The pause prompt in its colour, colours reset after it, without a line end.
std::string AnsiPausePrompt(AnsiLook look = AnsiLook::kColour);

// The visible line that stands for a clear screen when the output is not a
// terminal (a pipe, a file), or is drawn in the plain look: 80 columns, no
// control bytes.
std::string AnsiClearScreenSeparator();

// Draws a bulletin as it is read, appending to *out.
class AnsiRenderer : public BulletinSink {
 public:
  // On a terminal "@CLS@" clears the screen and homes the cursor (no line
  // end); elsewhere, and in the plain look, it is the separator line.
  AnsiRenderer(std::string* out, bool terminal, AnsiLook look = AnsiLook::kColour);

  bool Text(uint8_t attribute, std::string_view text) override;
  bool EndLine(BulletinLineKind kind) override;
  // The end of the output: the colours reset (nothing in the plain look).
  void Finish();

 private:
  std::string* out_;
  bool terminal_;
  AnsiLook look_;
  std::string line_sgr_;  // the last sequence sent on this line; "" at its start
  bool line_has_text_ = false;
};

// One line of the bulletin with its line end.
std::string RenderAnsiLine(const BulletinLine& line, bool terminal,
                           AnsiLook look = AnsiLook::kColour);

// The whole bulletin, lines one after the other, colours reset at the end.
std::string RenderAnsi(const std::vector<BulletinLine>& lines, bool terminal,
                       AnsiLook look = AnsiLook::kColour);

}  // namespace freshet

#endif  // FRESHET_VIEW_ANSI_RENDER_H_
