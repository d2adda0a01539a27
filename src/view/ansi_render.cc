/*
 * Turns bulletin lines into terminal text, appended to a string the caller owns. Each span goes
 * through Text, which sends a colour sequence when it differs from the last one on the line, and
 * EndLine closes the line and forgets that sequence. The look decides which sequences exist at
 * all; whether the output is a terminal matters just for a clear screen. Finish comes once, after
 * the last line.
 */
#include "view/ansi_render.h"

#include "common/cp437.h"
#include "common/pc_colour.h"
#include "common/utf8.h"

namespace freshet {
namespace {

constexpr size_t kScreenColumns = 80;
constexpr std::string_view kClearScreenLabel = " clear screen ";

void AppendGlyphs(std::string_view text, std::string* out) {
  // Without the cast, bytes from 80h up would be negative where char is signed.
  for (char ch : text) AppendUtf8(Cp437Glyph(static_cast<uint8_t>(ch)), out);
}

void Feed(const BulletinLine& line, AnsiRenderer* renderer) {
  for (const ColourSpan& span : line.spans) renderer->Text(span.attribute, span.text);
  renderer->EndLine(line.kind);
}

}  // namespace

std::string AnsiSelectAttribute(uint8_t attribute, AnsiLook look) {
  uint8_t foreground = AttributeForeground(attribute);
  uint8_t background = AttributeBackground(attribute);
  switch (look) {
    case AnsiLook::kColour:
      // For example 1Fh, white on blue, gives foreground 97 and background 44.
      return "\x1b[" + std::to_string(AnsiForegroundCode(foreground)) + ";" +
             std::to_string(AnsiBackgroundCode(background)) + "m";
    case AnsiLook::kMonochrome: {
      // As the PC's monochrome screen shows colours: bright is bold, a light
      // grey background is reverse video, everything else normal text.
      return "\x1b[0" + MonochromeParameters(foreground, background) + "m";
    }
    case AnsiLook::kPlain:
      break;
  }
  return "";
}

std::string AnsiPausePrompt(AnsiLook look) {
  std::string prompt = AnsiSelectAttribute(kPausePromptAttribute, look);
  prompt += kPausePromptText;
  if (look != AnsiLook::kPlain) prompt += kAnsiReset;
  return prompt;
}

std::string AnsiClearScreenSeparator() {
  // The label takes 14 columns, which leaves 66 dashes, 33 on each side. The right side takes the
  // remainder, so an odd number would still fill the line.
  size_t dashes = kScreenColumns - kClearScreenLabel.size();
  std::string line(dashes / 2, '-');
  line += kClearScreenLabel;
  line.append(dashes - dashes / 2, '-');
  return line;
}

AnsiRenderer::AnsiRenderer(std::string* out, bool terminal, AnsiLook look)
    : out_(out), terminal_(terminal), look_(look) {}

bool AnsiRenderer::Text(uint8_t attribute, std::string_view text) {
  std::string sgr = AnsiSelectAttribute(attribute, look_);
  // Sequences are compared, not attributes: in monochrome, yellow and white give the same one, and
  // it is sent once.
  if (!line_has_text_ || sgr != line_sgr_) {
    *out_ += sgr;
    line_sgr_ = std::move(sgr);
  }
  line_has_text_ = true;
  AppendGlyphs(text, out_);
  return true;
}

bool AnsiRenderer::EndLine(BulletinLineKind kind) {
  switch (kind) {
    case BulletinLineKind::kClearScreen:
      if (terminal_ && look_ != AnsiLook::kPlain) {
        *out_ += kAnsiClearScreen;
      } else {
        *out_ += AnsiClearScreenSeparator() + "\n";
      }
      break;
    case BulletinLineKind::kPause:
      *out_ += AnsiPausePrompt(look_) + "\n";
      break;
    case BulletinLineKind::kText:
    case BulletinLineKind::kRipCommand:
      // A line without text has set no colour, so it is a bare line feed.
      if (line_has_text_ && look_ != AnsiLook::kPlain) *out_ += kAnsiReset;
      *out_ += '\n';
      break;
  }
  // The reset has dropped the colour on the terminal, so the next line must send its own again,
  // even an unchanged one.
  line_has_text_ = false;
  line_sgr_.clear();
  return true;
}

void AnsiRenderer::Finish() {
  if (look_ != AnsiLook::kPlain) *out_ += kAnsiReset;
}

// Finish is not called here: lines rendered one by one need a single reset after the last to equal
// RenderAnsi.
std::string RenderAnsiLine(const BulletinLine& line, bool terminal, AnsiLook look) {
  std::string out;
  AnsiRenderer renderer(&out, terminal, look);
  Feed(line, &renderer);
  return out;
}

std::string RenderAnsi(const std::vector<BulletinLine>& lines, bool terminal, AnsiLook look) {
  std::string out;
  AnsiRenderer renderer(&out, terminal, look);
  for (const BulletinLine& line : lines) Feed(line, &renderer);
  renderer.Finish();
  return out;
}

}  // namespace freshet
