/*
 * Builds an HTML page by appending to the caller's string as a bulletin's runs and line ends
 * arrive. The constructor writes the head and opens a pre block, Text and EndLine fill it, and
 * Finish closes it. Between calls a pre block is open, and within a line perhaps one span, which
 * EndLine closes. Finish closes no span, so it must come once, after the last EndLine.
 */
#include "view/html_render.h"

#include "common/markup.h"

namespace freshet {
namespace {

// The PC's text-mode palette.
constexpr std::string_view kCssColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr std::string_view kPageStyle = "margin:0;padding:16px;background-color:#000000";
// Font names stand in single quotes because the whole style goes into a double-quoted attribute.
constexpr std::string_view kTextStyle =
    "margin:0;font-family:'DejaVu Sans Mono','Liberation Mono','Cascadia Mono',Consolas,"
    "'Courier New',monospace;font-size:16px;line-height:1.2;background-color:#000000;"
    "color:#aaaaaa";
constexpr std::string_view kClearScreenStyle =
    "border:0;border-top:1px dashed #555555;margin:8px 0;"
    "break-after:page;page-break-after:always";
constexpr std::string_view kPausePromptStyle = "font-weight:bold";

// For 1Fh: foreground 15 and background 1 give "color:#ffffff;background-color:#0000aa".
std::string SpanStyle(uint8_t attribute) {
  std::string style = "color:";
  style += CssColour(AttributeForeground(attribute));
  style += ";background-color:";
  style += CssColour(AttributeBackground(attribute));
  return style;
}

// Both strings are written as they are: the text must already be escaped, and the style must hold
// no double quote.
void AppendStyledText(std::string_view style, std::string_view escaped_text, std::string* out) {
  *out += "<span style=\"";
  *out += style;
  *out += "\">";
  *out += escaped_text;
  *out += "</span>";
}

void OpenTextBlock(std::string* out) {
  *out += "<pre style=\"";
  *out += kTextStyle;
  // A line feed right after the start tag is dropped by every HTML parser;
  // this one keeps a bulletin's leading empty line.
  *out += "\">\n";
}

}  // namespace

// The mask keeps the index inside the table for any byte: 1Eh gives entry 14, "#ffff55".
std::string_view CssColour(uint8_t pc_colour) {
  return kCssColours[pc_colour & 0x0F];
}

HtmlRenderer::HtmlRenderer(std::string* out, std::string_view title) : out_(out) {
  *out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  *out_ += "<title>" + EscapeMarkup(title) + "</title>\n</head>\n";
  *out_ += "<body style=\"";
  *out_ += kPageStyle;
  *out_ += "\">\n";
  OpenTextBlock(out_);
}

// Runs in 07h, 07h and 1Fh make two spans: the second run joins the open one, the third closes it.
bool HtmlRenderer::Text(uint8_t attribute, std::string_view text) {
  // Runs of one colour in a row share one span.
  if (span_open_ && span_attribute_ != attribute) CloseSpan();
  if (!span_open_) {
    *out_ += "<span style=\"";
    *out_ += SpanStyle(attribute);
    *out_ += "\">";
    span_open_ = true;
    span_attribute_ = attribute;
  }
  // Each code page 437 byte is one character, so a run may be split at any byte without harm.
  AppendMarkupFromCp437(text, out_);
  return true;
}

void HtmlRenderer::CloseSpan() {
  *out_ += "</span>";
  span_open_ = false;
}

bool HtmlRenderer::EndLine(BulletinLineKind kind) {
  // The span must end before the pre block does. No colour is lost, since each run brings its own
  // attribute.
  if (span_open_) CloseSpan();
  switch (kind) {
    case BulletinLineKind::kClearScreen:
      *out_ += "</pre>\n<hr style=\"";
      *out_ += kClearScreenStyle;
      *out_ += "\" title=\"clear screen\">\n";
      // The rule stands for the line itself, so the new block starts without a further line feed.
      OpenTextBlock(out_);
      return true;
    case BulletinLineKind::kPause:
      AppendStyledText(SpanStyle(kPausePromptAttribute) + ";" + std::string(kPausePromptStyle),
                       EscapeMarkup(kPausePromptText), out_);
      break;
    case BulletinLineKind::kText:
    case BulletinLineKind::kRipCommand:
      break;
  }
  *out_ += '\n';
  return true;
}

void HtmlRenderer::Finish() {
  *out_ += "</pre>\n</body>\n</html>\n";
}

std::string RenderHtml(const std::vector<BulletinLine>& lines, std::string_view title) {
  std::string out;
  HtmlRenderer renderer(&out, title);
  for (const BulletinLine& line : lines) {
    // The results can be ignored: this renderer's Text and EndLine never ask to stop.
    for (const ColourSpan& span : line.spans) renderer.Text(span.attribute, span.text);
    renderer.EndLine(line.kind);
  }
  renderer.Finish();
  return out;
}

}  // namespace freshet
