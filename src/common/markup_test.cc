/*
 * Holds the escaper against markup written out by hand, then runs all 256 code page 437 bytes
 * through it. Two parameterized suites share one case type, one for UTF-8 input and one for code
 * page 437 input. The sweeps compare MarkupFromCp437 with Cp437Glyph and with the longer way
 * through EscapeMarkup, so they prove that the routes agree, while the tables pin the actual
 * characters. Appending calls start from "kept", which shows whether the earlier content of out
 * survives.
 */
#include "common/markup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

// The label becomes part of the test's name, so it must be unique within its suite and hold only
// characters that GoogleTest allows there. The input is a std::string because some cases contain a
// NUL.
struct EscapeCase {
  const char* label;
  std::string input;
  std::string markup;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a case, instead of
// its raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.label;
}

class EscapeMarkupCases : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeMarkupCases, GivesInertWellFormedText) {
  const std::string markup = EscapeMarkup(GetParam().input);
  EXPECT_EQ(markup, GetParam().markup);
  EXPECT_EQ(MarkupFault(markup), "");
}

TEST_P(EscapeMarkupCases, AppendsTheSameBetweenPlainText) {
  // The runs of plain text copied as they are must not lose or repeat a
  // byte at their ends.
  std::string out = "kept";
  // The neighbours matter to cut-off sequences: in CutShort, E2h 98h now stand before "c" and not
  // at the end of the text. As "c" is no continuation byte, they must still give two U+FFFD and
  // leave "c" alone.
  AppendEscapedMarkup("ab" + GetParam().input + "cd", &out);
  EXPECT_EQ(out, "keptab" + GetParam().markup + "cd");
}

// Malformed input costs one U+FFFD for each byte, so the five bytes of Overlong give five.
// Well-formed but forbidden code points cost one each: C2h 85h gives one, and the nine bytes of
// Noncharacters give three. ControlBytes passes its length, 9, because a NUL would end the literal
// early, and splits the literal because "\x7fb" would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeMarkupCases,
    testing::Values(
        EscapeCase{"Plain", "DOORKIT.ZIP", "DOORKIT.ZIP"},
        EscapeCase{"Markup", "<script>alert('x')</script>",
                   "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        EscapeCase{"LoneAmpersand", "a & b", "a &amp; b"},
        EscapeCase{"EntityStaysText", "&amp; &#0; &nbsp;", "&amp;amp; &amp;#0; &amp;nbsp;"},
        EscapeCase{"CdataEnd", "]]>", "]]&gt;"},
        EscapeCase{"Quotes", "\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
        EscapeCase{"ControlBytes",
                   std::string("a\x00\x01\t\n\r\x1b\x7f"
                               "b",
                               9),
                   "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"},
        EscapeCase{"C1Control", "\xC2\x85", "\uFFFD"},
        EscapeCase{"ValidUtf8", "\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80", "é☺😀"},
        EscapeCase{"LoneContinuationAndHighBytes", "\x80\xFF\xFE", "\uFFFD\uFFFD\uFFFD"},
        EscapeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        EscapeCase{"Noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90", "\uFFFD\uFFFD\uFFFD"},
        EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        EscapeCase{"CutShort", "ab\xE2\x98", "ab\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.label); });

// Texts as a board holds them and their markup, written out by hand: plain
// runs of every length around the bytes that are not plain, and the bytes
// at the ends of the plain range.
class MarkupFromCp437Cases : public testing::TestWithParam<EscapeCase> {};

TEST_P(MarkupFromCp437Cases, GiveTheGlyphsEscaped) {
  EXPECT_EQ(MarkupFromCp437(GetParam().input), GetParam().markup);
  std::string out = "kept";
  AppendMarkupFromCp437(GetParam().input, &out);
  EXPECT_EQ(out, "kept" + GetParam().markup);
}

// Empty and Description are plain throughout and return before the glyph table is needed. In
// EndsOfThePlainRange, 20h and 7Eh are copied, while 1Fh and 7Fh, just outside, go through the
// table. LineEnds differs from EscapeMarkup, which makes U+FFFD of 0Dh and 0Ah; here they are
// glyphs.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkupFromCp437Cases,
    testing::Values(EscapeCase{"Empty", "", ""},
                    EscapeCase{"Description",
                               "Text adventure, for kids; 100% [fun] {a|b} `x` ^ \\ $#@!=+*?/~",
                               "Text adventure, for kids; 100% [fun] {a|b} `x` ^ \\ $#@!=+*?/~"},
                    EscapeCase{"EndsOfThePlainRange", " ~\x1f\x7f", " ~\u25BC\u2302"},
                    EscapeCase{"EveryEscape", "&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
                    EscapeCase{"EscapeFirst", "&DOORS", "&amp;DOORS"},
                    EscapeCase{"EscapeLast", "DOORS<", "DOORS&lt;"},
                    EscapeCase{"OneByteBetween", "a'b", "a&#39;b"},
                    EscapeCase{"LongRunsAround",
                               "0123456789ABCDEFGHIJ\"0123456789abcdefghijKLMNO>xyz",
                               "0123456789ABCDEFGHIJ&quot;0123456789abcdefghijKLMNO&gt;xyz"},
                    EscapeCase{"HighBytesBetweenPlain",
                               "a\x80"
                               "b\xe1"
                               "c\xff",
                               "a\u00C7b\u00DFc\u00A0"},
                    EscapeCase{"NulIsABlank", std::string("a\0b", 3), "a b"},
                    EscapeCase{"LineEnds", "one\r\ntwo", "one\u266A\u25D9two"},
                    EscapeCase{"OnlyHighBytes", "\xb0\xb1\xb2\xdb", "\u2591\u2592\u2593\u2588"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.label); });

TEST(MarkupFromCp437, EveryByteIsItsGlyphAndNothingXmlForbids) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::string markup = MarkupFromCp437(all_bytes);
  EXPECT_EQ(MarkupFault(markup), "");
  // Read back, the text is the glyph of every byte in order.
  const std::vector<char32_t> read = CodePoints(ReadCharacterReferences(markup));
  // An assertion that ends the test, since the loop below indexes read up to 255.
  ASSERT_EQ(read.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(read[b], Cp437Glyph(static_cast<uint8_t>(b))) << "byte " << b;
  }
}

TEST(MarkupFromCp437, AppendsWhatEscapingTheGlyphsGivesWhateverTheBytesAround) {
  // Every byte alone, after plain text and between plain text: the runs of
  // bytes copied as they are must not lose or repeat a byte at their ends.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // The doubled byte leaves an empty plain run between two table look-ups, where a wrong start
    // or end of the run would show.
    for (const std::string& text : {byte, "ab" + byte, byte + "cd", "ab" + byte + byte + "cd"}) {
      std::string out = "kept";
      AppendMarkupFromCp437(text, &out);
      EXPECT_EQ(out, "kept" + EscapeMarkup(Cp437ToUtf8(text))) << "byte " << b;
    }
  }
}

TEST(MarkupFromCp437, NamedBytesShowAsThePcShowsThem) {
  // The length 8 is needed because the text begins with a NUL. FFh gives a no-break space, written
  // as an escape to tell it from the blank that 00h gives.
  EXPECT_EQ(MarkupFromCp437(std::string("\x00\x01\x0d\x1a\x7f\x82\xdb\xff", 8)), " ☺♪→⌂é█\u00A0");
  EXPECT_EQ(MarkupFromCp437("<&>"), "&lt;&amp;&gt;");
}

}  // namespace
}  // namespace freshet
