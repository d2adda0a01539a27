/*
 * Pins down the exact bytes the renderer gives for bulletins, in each look, for a terminal and for
 * a pipe. Most tests send raw bulletin bytes through ReadBulletin and then the renderer, so they
 * also depend on how the reader splits lines and carries colours over. Tables cover attributes and
 * glyphs; scans of the whole output cover what must hold for any input. The last test feeds the
 * renderer straight from the reader and expects the same result as from stored lines.
 */
#include "view/ansi_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "view/bulletin_reader.h"

namespace freshet {
namespace {

std::string Render(const std::string& bytes, bool terminal = false) {
  return RenderAnsi(ReadBulletin(bytes), terminal);
}

// A byte in two hexadecimal digits, for a test's name: "0E".
std::string HexName(uint8_t value) {
  // The high four bits come first. The result has digits and letters alone, as googletest requires
  // of a test's name.
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[value >> 4], kHex[value & 15]};
}

struct SgrCase {
  uint8_t attribute;
  const char* sgr;
};

// googletest finds this by the argument's type, so it must stay in the same namespace; without it
// a failure would show the struct's raw bytes. The cast makes the attribute print as a number, not
// as a character.
void PrintTo(const SgrCase& c, std::ostream* os) {
  *os << "attribute " << int(c.attribute);
}

class ViewAnsiColours : public testing::TestWithParam<SgrCase> {};

TEST_P(ViewAnsiColours, MapsPcColoursToSgr) {
  EXPECT_EQ(AnsiSelectAttribute(GetParam().attribute), GetParam().sgr);
}

// The low four bits are the text colour, the high four the background. PC and SGR number the
// colours differently: in 43h, background 4 is red, SGR 41, and text colour 3 is cyan, SGR 36.
// Colours 8 to 15 use the bright codes, so 8Dh gives 95 and 100.
INSTANTIATE_TEST_SUITE_P(Cases, ViewAnsiColours,
                         testing::Values(SgrCase{0x07, "\x1b[37;40m"},   // light grey on black
                                         SgrCase{0x0E, "\x1b[93;40m"},   // yellow
                                         SgrCase{0x06, "\x1b[33;40m"},   // brown
                                         SgrCase{0x1F, "\x1b[97;44m"},   // white on blue
                                         SgrCase{0x0C, "\x1b[91;40m"},   // light red
                                         SgrCase{0x0A, "\x1b[92;40m"},   // light green
                                         SgrCase{0x0B, "\x1b[96;40m"},   // light cyan
                                         SgrCase{0x43, "\x1b[36;41m"},   // cyan on red
                                         SgrCase{0x59, "\x1b[94;45m"},   // light blue on magenta
                                         SgrCase{0x8D, "\x1b[95;100m"},  // bright background
                                         SgrCase{0xF0, "\x1b[30;107m"}),
                         [](const testing::TestParamInfo<SgrCase>& info) {
                           return "Attribute" + HexName(info.param.attribute);
                         });

// The empty line is a bare line feed. The x after it is still light green, because the reader
// carries the colour over, and the sequence is sent again since the line end had reset it. The
// last reset is the one from Finish.
TEST(ViewAnsiRender, ColouredLinesResetAtEveryLineEnd) {
  EXPECT_EQ(Render("@0E@DOOR@0A@ Size\r\n\r\nx"),
            "\x1b[93;40mDOOR\x1b[92;40m Size\x1b[0m\n"
            "\n"
            "\x1b[92;40mx\x1b[0m\n"
            "\x1b[0m");
}

struct GlyphCase {
  uint8_t byte;
  const char* utf8;
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << "byte " << int(c.byte);
}

class ViewAnsiGlyphs : public testing::TestWithParam<GlyphCase> {};

// The brackets keep the byte away from both ends of the line, so that 0Dh, for one, stands inside
// the text and is drawn instead of being part of a line end. Of the two resets expected, one ends
// the line and one ends the output.
TEST_P(ViewAnsiGlyphs, ShowsByteAsItsGlyph) {
  std::string line = "<";
  line.push_back(static_cast<char>(GetParam().byte));
  line += ">";
  std::string expected = "\x1b[37;40m<" + std::string(GetParam().utf8) + ">\x1b[0m\n\x1b[0m";
  EXPECT_EQ(Render(line), expected);
}

// 0Ah is left out because it ends a line; the next test covers it. 1Ah is drawn as an arrow and
// does not end the text, 00h shows as a space and FFh as a no-break space.
INSTANTIATE_TEST_SUITE_P(
    ControlBytesAndFrame, ViewAnsiGlyphs,
    testing::Values(
        GlyphCase{0x00, " "}, GlyphCase{0x01, "☺"}, GlyphCase{0x02, "☻"}, GlyphCase{0x03, "♥"},
        GlyphCase{0x04, "♦"}, GlyphCase{0x05, "♣"}, GlyphCase{0x06, "♠"}, GlyphCase{0x07, "•"},
        GlyphCase{0x08, "◘"}, GlyphCase{0x09, "○"}, GlyphCase{0x0B, "♂"}, GlyphCase{0x0C, "♀"},
        GlyphCase{0x0D, "♪"}, GlyphCase{0x0E, "♫"}, GlyphCase{0x0F, "☼"}, GlyphCase{0x10, "►"},
        GlyphCase{0x11, "◄"}, GlyphCase{0x12, "↕"}, GlyphCase{0x13, "‼"}, GlyphCase{0x14, "¶"},
        GlyphCase{0x15, "§"}, GlyphCase{0x16, "▬"}, GlyphCase{0x17, "↨"}, GlyphCase{0x18, "↑"},
        GlyphCase{0x19, "↓"}, GlyphCase{0x1A, "→"}, GlyphCase{0x1B, "←"}, GlyphCase{0x1C, "∟"},
        GlyphCase{0x1D, "↔"}, GlyphCase{0x1E, "▲"}, GlyphCase{0x1F, "▼"}, GlyphCase{0x7F, "⌂"},
        GlyphCase{0xC9, "╔"}, GlyphCase{0xCD, "═"}, GlyphCase{0xBB, "╗"}, GlyphCase{0xBA, "║"},
        GlyphCase{0xC8, "╚"}, GlyphCase{0xBC, "╝"}, GlyphCase{0xFF, "\u00a0"}),
    [](const testing::TestParamInfo<GlyphCase>& info) {
      return "Byte" + HexName(info.param.byte);
    });

TEST(ViewAnsiRender, LineFeedByteEndsLineAndIsNeverAGlyph) {
  // 0Ah always ends a line, so it never reaches the glyph table.
  EXPECT_EQ(Render("a\nb"), "\x1b[37;40ma\x1b[0m\n\x1b[37;40mb\x1b[0m\n\x1b[0m");
}

// Fails when out holds a byte below 20h other than the line feed and the ESC
// that starts one of the renderer's own sequences (SGR, clear screen, home).
void ExpectOnlyOwnControlBytes(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    // The bytes of UTF-8 glyphs are 80h and above; as signed characters they would be negative and
    // count as control bytes.
    uint8_t b = static_cast<uint8_t>(out[i]);
    if (b >= 0x20 || b == '\n') continue;
    // A failed ASSERT leaves this function alone; the calling test goes on, with the failure
    // recorded.
    ASSERT_EQ(b, 0x1B) << "control byte " << int(b) << " at " << i;
    ASSERT_LT(i + 1, out.size());
    ASSERT_EQ(out[i + 1], '[') << "ESC not part of a sequence at " << i;
    // After ESC and the bracket come digits and semicolons, perhaps none, then the letter that
    // ends the sequence.
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    ASSERT_LT(j, out.size());
    ASSERT_TRUE(out[j] == 'm' || out[j] == 'J' || out[j] == 'H') << "sequence at " << i;
    // Go on from the final letter, which the loop then steps over.
    i = j;
  }
}

TEST(ViewAnsiRender, NoRawControlByteReachesTheTerminal) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  std::string garbage;
  // A fixed start value gives the same bytes on every run, so a failure can be repeated. The
  // unsigned arithmetic wraps at 32 bits by definition, and the top byte is used because the low
  // bits of such a generator repeat after short periods.
  uint32_t state = 99;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1664525u + 1013904223u;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  for (bool terminal : {false, true}) {
    ExpectOnlyOwnControlBytes(Render(every_byte, terminal));
    // The commands stand on lines of their own after the garbage, so the renderer's own sequences
    // are in the output as well. The file's own clear-screen sequence comes last; the scan would
    // take it for one of the renderer's, so the exact comparison below settles how an ESC is
    // shown.
    ExpectOnlyOwnControlBytes(Render(garbage + "\r\n@CLS@\r\n@PAUSE@\r\n\x1b[2J", terminal));
  }
  // An ESC of the file shows as its arrow glyph, never as ESC.
  EXPECT_EQ(Render("\x1b[31m"), "\x1b[37;40m←[31m\x1b[0m\n\x1b[0m");
}

TEST(ViewAnsiRender, ClearScreenClearsTerminalOrShowsSeparator) {
  // No line feed follows the clear screen: the x is drawn at the home position, and its colour is
  // sent as at the start of any line.
  EXPECT_EQ(Render("@CLS@\r\nx\r\n", /*terminal=*/true),
            "\x1b[2J\x1b[H\x1b[37;40mx\x1b[0m\n\x1b[0m");
  // The separator sets no colour, so the one reset here comes from Finish.
  std::string piped = Render("@CLS@\r\n", /*terminal=*/false);
  std::string separator = AnsiClearScreenSeparator();
  EXPECT_EQ(piped, separator + "\n\x1b[0m");
  // The size is in bytes, which equals columns because the line is plain ASCII.
  EXPECT_EQ(separator.size(), 80u);
  EXPECT_NE(separator.find("clear screen"), std::string::npos);
  EXPECT_EQ(separator.find('\x1b'), std::string::npos);
}

TEST(ViewAnsiRender, PauseShowsPromptLine) {
  // White on blue. The prompt is the same on a terminal and in a pipe, and unlike a clear screen
  // it ends with a line feed.
  std::string expected = "\x1b[97;44mPress any key to continue\x1b[0m\n";
  EXPECT_EQ(AnsiPausePrompt() + "\n", expected);
  EXPECT_EQ(Render("@PAUSE@\r\n", true), expected + "\x1b[0m");
  EXPECT_EQ(Render("@PAUSE@\r\n", false), expected + "\x1b[0m");
}

struct MonochromeCase {
  uint8_t attribute;
  const char* sgr;
};

void PrintTo(const MonochromeCase& c, std::ostream* os) {
  *os << "attribute " << int(c.attribute);
}

class ViewAnsiMonochrome : public testing::TestWithParam<MonochromeCase> {};

TEST_P(ViewAnsiMonochrome, ShowsColoursAsThePcMonochromeScreen) {
  EXPECT_EQ(AnsiSelectAttribute(GetParam().attribute, AnsiLook::kMonochrome), GetParam().sgr);
  EXPECT_EQ(AnsiSelectAttribute(GetParam().attribute, AnsiLook::kPlain), "");
}

// Bold depends on the text colour alone, from 8 up, and reverse video on a background of 7 or 15;
// 87h has text colour 7 on background 8 and so gets neither. The leading 0 switches off what the
// sequence before had set, so each one stands on its own.
INSTANTIATE_TEST_SUITE_P(Cases, ViewAnsiMonochrome,
                         testing::Values(MonochromeCase{0x07, "\x1b[0m"},      // light grey
                                         MonochromeCase{0x0E, "\x1b[0;1m"},    // yellow: bright
                                         MonochromeCase{0x1F, "\x1b[0;1m"},    // white on blue
                                         MonochromeCase{0x70, "\x1b[0;7m"},    // on light grey
                                         MonochromeCase{0x7F, "\x1b[0;1;7m"},  // white on grey
                                         MonochromeCase{0xF0, "\x1b[0;7m"},    // on white
                                         MonochromeCase{0x87, "\x1b[0m"},      // on dark grey
                                         MonochromeCase{0x04, "\x1b[0m"}),     // red
                         [](const testing::TestParamInfo<MonochromeCase>& info) {
                           return "Attribute" + HexName(info.param.attribute);
                         });

// The bulletin's text with every escape sequence taken out.
std::string WithoutEscapes(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      text += out[i];
      continue;
    }
    // Skips from the ESC to the first letter, which ends the sequence; the loop's own step then
    // passes the letter. An ESC in the bulletin is no concern here, as it has already become an
    // arrow glyph.
    while (i < out.size() && !(out[i] >= 'A' && out[i] <= 'Z') &&
           !(out[i] >= 'a' && out[i] <= 'z')) {
      ++i;
    }
  }
  return text;
}

// True when out holds an SGR sequence with a colour parameter (30-37,
// 40-47, 90-97, 100-107).
bool HasColourSgr(const std::string& out) {
  for (size_t at = 0; (at = out.find("\x1b[", at)) != std::string::npos;) {
    size_t end = out.find_first_not_of("0123456789;", at + 2);
    // The output ends inside a sequence, so there is no complete one left to look at.
    if (end == std::string::npos) return false;
    if (out[end] == 'm') {
      // The added semicolon lets the last parameter end like the others: "93;40;" gives 93, then
      // 40.
      std::string params = out.substr(at + 2, end - at - 2) + ";";
      for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
        // An empty parameter counts as 0, as in SGR; std::stoi would throw on the empty text.
        int n = q > p ? std::stoi(params.substr(p, q - p)) : 0;
        if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47) || (n >= 90 && n <= 97) ||
            (n >= 100 && n <= 107)) {
          return true;
        }
      }
    }
    at = end;
  }
  return false;
}

// Brings together what the looks treat differently or must treat alike: a clear screen, frame
// characters, several colours, a light grey background, a control byte, an empty line, a RIP
// command line and a pause.
const std::string kLookSample =
    "@CLS@\r\n@07@  @1F@\xc9\xcd\xbb@07@\r\n@0E@NAME.ZIP @0A@ Size@70@ grey \x01\r\n\r\n"
    "!|*|c0F\r\n@PAUSE@\r\n";

TEST(ViewAnsiLooks, MonochromeHasNoColourAndPlainNoEscapes) {
  for (bool terminal : {false, true}) {
    std::string colour = Render(kLookSample, terminal);
    std::string mono = RenderAnsi(ReadBulletin(kLookSample), terminal, AnsiLook::kMonochrome);
    std::string plain = RenderAnsi(ReadBulletin(kLookSample), terminal, AnsiLook::kPlain);
    EXPECT_TRUE(HasColourSgr(colour));
    EXPECT_FALSE(HasColourSgr(mono)) << mono;
    // Bold must be there, so that a monochrome look that sent no attributes at all would fail.
    EXPECT_NE(mono.find("\x1b[0;1m"), std::string::npos);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    // The same text in every look; plain shows "@CLS@" as its separator line.
    EXPECT_EQ(WithoutEscapes(mono), WithoutEscapes(colour));
    std::string plain_text = WithoutEscapes(colour);
    // On a terminal the colour look clears the screen with escapes, which WithoutEscapes removes,
    // leaving nothing in their place; the separator is put in front to match the plain look. In a
    // pipe both have it already.
    if (terminal) plain_text.insert(0, AnsiClearScreenSeparator() + "\n");
    EXPECT_EQ(plain, plain_text);
    EXPECT_NE(plain.find("Press any key to continue\n"), std::string::npos);
    EXPECT_NE(plain.find("\u263A"), std::string::npos);  // 01h as its glyph
  }
}

TEST(ViewAnsiLooks, ClearScreenOnTerminalInEachLook) {
  std::vector<BulletinLine> lines = ReadBulletin("@CLS@\r\n");
  // Monochrome gives up colours, not escape sequences, so it still clears the screen. In the plain
  // look neither the clear screen nor Finish sends an escape.
  EXPECT_EQ(RenderAnsi(lines, true, AnsiLook::kMonochrome), "\x1b[2J\x1b[H\x1b[0m");
  EXPECT_EQ(RenderAnsi(lines, true, AnsiLook::kPlain), AnsiClearScreenSeparator() + "\n");
}

TEST(ViewAnsiLooks, MonochromeSendsEachChangeOnce) {
  // Yellow and white are both bold: one sequence for both.
  EXPECT_EQ(RenderAnsi(ReadBulletin("@0E@a@0F@b@07@c"), false, AnsiLook::kMonochrome),
            "\x1b[0;1mab\x1b[0mc\x1b[0m\n\x1b[0m");
  // Here the prompt is bold and no longer blue, and the plain one has no reset, having nothing to
  // undo.
  EXPECT_EQ(AnsiPausePrompt(AnsiLook::kMonochrome), "\x1b[0;1mPress any key to continue\x1b[0m");
  EXPECT_EQ(AnsiPausePrompt(AnsiLook::kPlain), "Press any key to continue");
}

TEST(ViewAnsiLooks, RendererFedAsReadEqualsWholeRender) {
  // Both runs are longer than kMaxTextPart, the second by a single byte, so the reader hands them
  // over in parts. The repeated yellow code between them changes nothing, and the last line has no
  // line end.
  std::string bytes = "@0E@" + std::string(3 * kMaxTextPart, '\xdb') + "@0E@more@1F@" +
                      std::string(kMaxTextPart + 1, 'x') + "\r\n@CLS@\r\n\r\n@PAUSE@\r\nend";
  for (AnsiLook look : {AnsiLook::kColour, AnsiLook::kMonochrome, AnsiLook::kPlain}) {
    for (bool terminal : {false, true}) {
      std::string streamed;
      AnsiRenderer renderer(&streamed, terminal, look);
      // The reader calls the renderer directly here, while RenderAnsi goes through stored lines;
      // where the text is split must leave no trace in the output.
      ReadBulletin(bytes, &renderer);
      renderer.Finish();
      EXPECT_EQ(streamed, RenderAnsi(ReadBulletin(bytes), terminal, look));
    }
  }
  std::string streamed;
  // The look defaults to colour. Yellow is used on the first line alone, so the first and the last
  // place of its sequence must be the same; a renderer that sent it again for each part would have
  // two.
  AnsiRenderer renderer(&streamed, false);
  ReadBulletin(bytes, &renderer);
  // One colour sequence for the whole run, though it came in parts.
  EXPECT_EQ(streamed.find("\x1b[93;40m"), streamed.rfind("\x1b[93;40m"));
}

}  // namespace
}  // namespace freshet
