// A bulletin as one self-contained HTML page.
//
// The page needs nothing from outside: inline styles only, no scripts, no
// fonts or images to fetch. It shows the bulletin on a black background in a
// monospace font, in the PC's 16 colours, every byte as the Unicode character
// of its code page 437 glyph. "@CLS@" becomes a horizontal rule that also
// breaks the page when printed, "@PAUSE@" a prompt line.
#ifndef FRESHET_VIEW_HTML_RENDER_H_
#define FRESHET_VIEW_HTML_RENDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/bulletin_reader.h"

namespace freshet {

// The CSS colour of PC colour 0-15, e.g. "#ffff55" for yellow (14).
std::string_view CssColour(uint8_t pc_colour);

// Writes the page as the bulletin is read, appending to *out. title names the
// bulletin (e.g. its file name); it is taken as UTF-8, bytes that are not
// valid UTF-8 or are control bytes showing as U+FFFD (common/markup.h).
class HtmlRenderer : public BulletinSink {
 public:
  // Appends the start of the page.
  HtmlRenderer(std::string* out, std::string_view title);

  bool Text(uint8_t attribute, std::string_view text) override;
  bool EndLine(BulletinLineKind kind) override;
  // Appends the end of the page.
  void Finish();

 private:
  void CloseSpan();

  std::string* out_;
  bool span_open_ = false;
  uint8_t span_attribute_ = kDefaultAttribute;
};

// The whole page.
std::string RenderHtml(const std::vector<BulletinLine>& lines, std::string_view title);

}  // namespace freshet

#endif  // FRESHET_VIEW_HTML_RENDER_H_
