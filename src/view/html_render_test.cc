/*
 * Checks the page made from raw bulletin bytes by looking for fragments of its text, without
 * parsing the HTML. The tests go through Page, which reads the bytes into lines and renders them
 * in one call; the last one also feeds a renderer straight from the reader and expects an
 * identical page. The colour cases form a table that pairs a colour code with the inline style its
 * span must carry.
 */
#include "view/html_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "view/bulletin_reader.h"

namespace freshet {
namespace {

std::string Page(const std::string& bytes, const std::string& title = "NEWFILES.BBS") {
  return RenderHtml(ReadBulletin(bytes), title);
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(ViewHtmlRender, PageIsSelfContained) {
  std::string page = Page("@0E@x\r\n");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"));
  EXPECT_TRUE(page.ends_with("</pre>\n</body>\n</html>\n"));
  EXPECT_TRUE(Contains(page, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(Contains(page, "<title>NEWFILES.BBS</title>"));
  EXPECT_TRUE(Contains(page, "background-color:#000000"));
  EXPECT_TRUE(Contains(page, "monospace"));
  // Each string would be a sign of an outside resource, a script or a style sheet; "http" matches
  // "https" as well.
  for (const char* outside : {"<link", "<script", "<style", "url(", "src=", "http"}) {
    EXPECT_FALSE(Contains(page, outside)) << outside;
  }
}

TEST(ViewHtmlRender, EscapesTextAndTitle) {
  std::string page = Page("<script>alert('x & \"y\"')</script>\r\n", "<A&B>\".BBS");
  EXPECT_TRUE(
      Contains(page, "&lt;script&gt;alert(&#39;x &amp; &quot;y&quot;&#39;)&lt;/script&gt;"));
  EXPECT_FALSE(Contains(page, "<script"));
  EXPECT_TRUE(Contains(page, "<title>&lt;A&amp;B&gt;&quot;.BBS</title>"));
}

TEST(ViewHtmlRender, TitleThatIsNotUtf8ShowsReplacementCharacters) {
  // 0xFF is malformed and 0x01 is a control, so each becomes one U+FFFD, while C3 A9 is a valid
  // pair and stays a single letter.
  std::string page = Page("x", std::string("A\xff\x01\xc3\xa9.BBS"));
  EXPECT_TRUE(Contains(page, "<title>A\uFFFD\uFFFD\u00e9.BBS</title>"));
}

struct ColourCase {
  const char* code;
  const char* style;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter.
void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << "code \"" << c.code << "\"";
}

class ViewHtmlColours : public testing::TestWithParam<ColourCase> {};

TEST_P(ViewHtmlColours, SpanCarriesCssColours) {
  // The line feed expected after the closing tag also shows that the span ends before its line
  // does.
  std::string page = Page(std::string(GetParam().code) + "X\r\n");
  EXPECT_TRUE(Contains(page, "<span style=\"" + std::string(GetParam().style) + "\">X</span>\n"))
      << page;
}

// The first hex digit is the background and the second the foreground: "@46@" gives entry 6,
// #aa5500, on entry 4, #aa0000. "@E8@" shows that a background above 7 keeps its bright colour,
// and "@0c@" that lower-case digits work.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewHtmlColours,
    testing::Values(ColourCase{"", "color:#aaaaaa;background-color:#000000"},
                    ColourCase{"@0E@", "color:#ffff55;background-color:#000000"},
                    ColourCase{"@1F@", "color:#ffffff;background-color:#0000aa"},
                    ColourCase{"@0c@", "color:#ff5555;background-color:#000000"},
                    ColourCase{"@0A@", "color:#55ff55;background-color:#000000"},
                    ColourCase{"@0B@", "color:#55ffff;background-color:#000000"},
                    ColourCase{"@46@", "color:#aa5500;background-color:#aa0000"},
                    ColourCase{"@E8@", "color:#555555;background-color:#ffff55"}),
    [](const testing::TestParamInfo<ColourCase>& info) {
      // GoogleTest accepts letters, digits and underscores in these names, so the @ signs have to
      // be cut off.
      std::string code = info.param.code;
      // "@0c@" is named "Code0c", no code at all "NoCode".
      return code.empty() ? std::string("NoCode") : "Code" + code.substr(1, 2);
    });

TEST(ViewHtmlRender, GlyphsAsUnicodeAndNoControlBytes) {
  // The length 9 is given because the bytes include a NUL, where a conversion from a plain literal
  // would stop.
  std::string page = Page(std::string("\xc9\xcd\xbb\x01\x00\x1b\x7f\r\n", 9));
  EXPECT_TRUE(Contains(page, ">╔═╗☺ ←⌂</span>"));
  for (char ch : page) {
    // Where char is signed, the bytes of multi-byte glyphs are negative and would fail the
    // comparison without the cast.
    EXPECT_TRUE(static_cast<uint8_t>(ch) >= 0x20 || ch == '\n') << int(ch);
  }
}

TEST(ViewHtmlRender, ClearScreenIsRuleAndPauseIsPrompt) {
  std::string page = Page("@CLS@\r\na\r\n@PAUSE@\r\n");
  EXPECT_TRUE(Contains(page, "</pre>\n<hr style=\""));
  EXPECT_TRUE(Contains(page, "break-after:page"));
  EXPECT_TRUE(Contains(page,
                       "color:#ffffff;background-color:#0000aa;font-weight:bold\">"
                       "Press any key to continue</span>\n"));
  EXPECT_FALSE(Contains(page, "@CLS@"));
  EXPECT_FALSE(Contains(page, "@PAUSE@"));
}

TEST(ViewHtmlRender, KeepsLeadingEmptyLine) {
  // The parser drops one line feed right after <pre>; the page gives it one
  // to drop, so the bulletin's own empty first line stays.
  std::string page = Page("\r\nx\r\n");
  EXPECT_TRUE(Contains(page, "\">\n\n<span"));
}

TEST(ViewHtmlRender, RendererFedAsReadEqualsWholePage) {
  // The run of '<' is longer than two kMaxTextPart, and the second "@0E@" repeats the current
  // colour, so the 'a' still belongs to the first span.
  std::string bytes = "@0E@" + std::string(2 * kMaxTextPart + 7, '<') + "@0E@a@1F@b\r\n@CLS@\r\n" +
                      "@PAUSE@\r\n!|x\r\n\r\nend";
  std::string streamed;
  HtmlRenderer renderer(&streamed, "NEWFILES.BBS");
  ReadBulletin(bytes, &renderer);
  renderer.Finish();
  EXPECT_EQ(streamed, Page(bytes));
  // A run that came in parts is one span.
  size_t spans = 0;
  // The ++at moves past the match just counted; otherwise find would return the same position
  // forever.
  for (size_t at = 0; (at = streamed.find("<span", at)) != std::string::npos; ++at) ++spans;
  EXPECT_EQ(spans, 5u);  // yellow, white on blue, the prompt, the RIP line, "end"
}

}  // namespace
}  // namespace freshet
