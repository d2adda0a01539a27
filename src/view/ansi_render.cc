#include "view/ansi_render.h"

#include "common/cp437.h"

namespace freshet {
namespace {

// PC colour number (0-7, the low three bits) to ANSI colour number: the PC
// counts blue, green, red in its bits, ANSI counts red, green, blue.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kAnsiForeground = 30;
constexpr int kAnsiBrightForeground = 90;
constexpr int kAnsiBackground = 40;
constexpr int kAnsiBrightBackground = 100;
constexpr uint8_t kBrightBit = 0x08;

constexpr size_t kScreenColumns = 80;
constexpr std::string_view kClearScreenLabel = " clear screen ";

int AnsiColourCode(uint8_t pc_colour, int normal_base, int bright_base) {
  int base = (pc_colour & kBrightBit) != 0 ? bright_base : normal_base;
  return base + kAnsiColour[pc_colour & 0x07];
}

void AppendGlyphs(const std::string& text, std::string* out) {
  for (char ch : text) AppendUtf8(Cp437Glyph(static_cast<uint8_t>(ch)), out);
}

}  // namespace

std::string AnsiSelectAttribute(uint8_t attribute) {
  int foreground =
      AnsiColourCode(AttributeForeground(attribute), kAnsiForeground, kAnsiBrightForeground);
  int background =
      AnsiColourCode(AttributeBackground(attribute), kAnsiBackground, kAnsiBrightBackground);
  return "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

std::string AnsiPausePrompt() {
  return AnsiSelectAttribute(kPausePromptAttribute) + std::string(kPausePromptText) + kAnsiReset;
}

std::string AnsiClearScreenSeparator() {
  size_t dashes = kScreenColumns - kClearScreenLabel.size();
  std::string line(dashes / 2, '-');
  line += kClearScreenLabel;
  line.append(dashes - dashes / 2, '-');
  return line;
}

std::string RenderAnsiLine(const BulletinLine& line, bool terminal) {
  switch (line.kind) {
    case BulletinLineKind::kClearScreen:
      return terminal ? std::string(kAnsiClearScreen) : AnsiClearScreenSeparator() + "\n";
    case BulletinLineKind::kPause:
      return AnsiPausePrompt() + "\n";
    case BulletinLineKind::kText:
    case BulletinLineKind::kRipCommand:
      break;
  }
  std::string out;
  for (const ColourSpan& span : line.spans) {
    out += AnsiSelectAttribute(span.attribute);
    AppendGlyphs(span.text, &out);
  }
  if (!line.spans.empty()) out += kAnsiReset;
  out += '\n';
  return out;
}

std::string RenderAnsi(const std::vector<BulletinLine>& lines, bool terminal) {
  std::string out;
  for (const BulletinLine& line : lines) out += RenderAnsiLine(line, terminal);
  out += kAnsiReset;
  return out;
}

}  // namespace freshet
