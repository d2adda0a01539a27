#include "view/ansi_render.h"

#include "common/cp437.h"
#include "common/pc_colour.h"

namespace freshet {
namespace {

constexpr size_t kScreenColumns = 80;
constexpr std::string_view kClearScreenLabel = " clear screen ";

void AppendGlyphs(const std::string& text, std::string* out) {
  for (char ch : text) AppendUtf8(Cp437Glyph(static_cast<uint8_t>(ch)), out);
}

}  // namespace

std::string AnsiSelectAttribute(uint8_t attribute) {
  int foreground = AnsiForegroundCode(AttributeForeground(attribute));
  int background = AnsiBackgroundCode(AttributeBackground(attribute));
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
