/*
 * Checks the markup, URI and date texts against fixed results and by sweeping the 256 byte values.
 * CodePoints decodes UTF-8 on its own, and MarkupFault uses it to search output for what markup
 * must not hold. The parameterized suites take rows of a label, an input and the expected result.
 * Several sweeps instead compare two routes to the same text, such as the direct code page 437
 * functions against converting to UTF-8 first and then escaping or percent-encoding.
 */
#include "listing/web_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

// The code points of UTF-8 text; a malformed byte is 0xFFFFFFFF.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone decides the length: E2h is below F0h, so its character takes three
    // bytes.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the lead byte's payload bits: for length 3 the mask is 0Fh. E2h 98h BAh
    // starts as 2, becomes 98h after the second byte and 263Ah after the third.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        // One malformed sequence replaces the whole result, including the points already decoded.
        // The value lies above 10FFFFh, the top of Unicode, so it cannot be mistaken for a
        // character.
        return {0xFFFFFFFF};
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(c);
    i += length;
  }
  return points;
}

// What markup text must never hold: a character XML forbids (or a control
// character), or a bare markup character.
std::string MarkupFault(const std::string& markup) {
  for (char32_t c : CodePoints(markup)) {
    // XML 1.0 itself allows tab, line feed, carriage return and 7Fh-9Fh, so the control ranges are
    // tested apart from IsXmlChar.
    if (!IsXmlChar(c) || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      return "code point " + std::to_string(static_cast<uint32_t>(c));
    }
    // The & is left out here because escaped text is full of them; the loop below judges each by
    // what follows it.
    if (c == '<' || c == '>' || c == '"' || c == '\'') return std::string("bare ") + char(c);
  }
  // Every & starts one of the references the escaping writes.
  for (size_t at = markup.find('&'); at != std::string::npos; at = markup.find('&', at + 1)) {
    bool known = false;
    for (const char* reference : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
      // compare() stops at the end of the markup, so a reference cut short there counts as
      // unknown.
      known = known || markup.compare(at, std::string(reference).size(), reference) == 0;
    }
    if (!known) return "bare & at " + std::to_string(at);
  }
  return "";
}

// The label ends up in the test's name, where googletest takes only letters, digits and
// underscores, and it must be unique within its suite.
struct EscapeCase {
  const char* label;
  std::string input;
  std::string markup;
};

// googletest finds PrintTo by the argument's namespace, so it has to stay beside the type. It
// keeps raw control bytes out of the test report.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.label;
}

class EscapeMarkupCases : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeMarkupCases, GivesInertWellFormedText) {
  const std::string markup = EscapeMarkup(GetParam().input);
  EXPECT_EQ(markup, GetParam().markup);
  // This also guards the table: an expected text that itself held a bare markup character would
  // fail here.
  EXPECT_EQ(MarkupFault(markup), "");
}

// ControlBytes gives its length, 9, because 00h would end a plain C string, and its literal is
// split so that b is not read as part of \x7f. A well-formed but forbidden character gives one
// U+FFFD (C2h 85h), while malformed input gives one for each byte: ED A0 80 gives three, and the
// cut-short E2 98 gives two.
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

TEST(MarkupFromCp437, EveryByteIsItsGlyphAndNothingXmlForbids) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  const std::string markup = MarkupFromCp437(all_bytes);
  EXPECT_EQ(MarkupFault(markup), "");
  // Read back, the text is the glyph of every byte in order.
  const std::vector<char32_t> read = CodePoints(ReadCharacterReferences(markup));
  // The check must stop the test on failure, since the loop below indexes 256 elements.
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
    // The doubled byte covers two special bytes in a row, with no plain run between them to copy.
    for (const std::string& text : {byte, "ab" + byte, byte + "cd", "ab" + byte + byte + "cd"}) {
      // Text already in the string shows that the function appends and does not overwrite.
      std::string out = "kept";
      AppendMarkupFromCp437(text, &out);
      EXPECT_EQ(out, "kept" + EscapeMarkup(Cp437ToUtf8(text))) << "byte " << b;
    }
  }
}

TEST(MarkupFromCp437, NamedBytesShowAsThePcShowsThem) {
  // The length keeps the leading 00h in the string. FFh gives the no-break space U+00A0, the first
  // code point past the control range.
  EXPECT_EQ(MarkupFromCp437(std::string("\x00\x01\x0d\x1a\x7f\x82\xdb\xff", 8)), " ☺♪→⌂é█\u00A0");
  EXPECT_EQ(MarkupFromCp437("<&>"), "&lt;&amp;&gt;");
}

struct UriCase {
  const char* label;
  std::string address;
  std::string uri;
};

void PrintTo(const UriCase& c, std::ostream* os) {
  *os << c.label;
}

class UriFromTextCases : public testing::TestWithParam<UriCase> {};

TEST_P(UriFromTextCases, GivesAUri) {
  EXPECT_EQ(UriFromText(GetParam().address), GetParam().uri);
}

// A valid %41 is neither decoded nor encoded again, but in %4g the g is no hex digit, so the %
// becomes %25. The brackets of [::1] stay because they are in the host, while those of a[1] in the
// path become %5B and %5D. ControlBytes has length 13: ten characters of address and three control
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UriFromTextCases,
    testing::Values(
        UriCase{"ValidStaysAsItIs", "https://bbs.example.org/a/b.atom?x=1&y=2#top",
                "https://bbs.example.org/a/b.atom?x=1&y=2#top"},
        UriCase{"EveryUriCharacter", "x:azAZ09-._~:/?#@!$&'()*+,;=%41",
                "x:azAZ09-._~:/?#@!$&'()*+,;=%41"},
        UriCase{"Blank", "https://h/new files.atom", "https://h/new%20files.atom"},
        UriCase{"IriCharacters", "https://h/n\xC3\xA9w", "https://h/n%C3%A9w"},
        UriCase{"ControlBytes", std::string("https://h/\x00\x0a\x7f", 13), "https://h/%00%0A%7F"},
        UriCase{"MarkupCharacters", "https://h/\"<x>\"\\^`{|}",
                "https://h/%22%3Cx%3E%22%5C%5E%60%7B%7C%7D"},
        UriCase{"PercentWithoutHex", "https://h/100%/%4g/%", "https://h/100%25/%254g/%25"},
        UriCase{"SecondHash", "https://h/a#b#c", "https://h/a#b%23c"},
        UriCase{"BracketsInHostOnly", "http://[::1]:8080/a[1]?b]",
                "http://[::1]:8080/a%5B1%5D?b%5D"},
        UriCase{"BracketsWithoutHost", "urn:a[1]", "urn:a%5B1%5D"}),
    [](const testing::TestParamInfo<UriCase>& info) { return std::string(info.param.label); });

TEST(UriFromText, EveryByteGivesOnlyUriCharacters) {
  const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  for (int b = 0; b < 256; ++b) {
    // The # after the byte makes two cases harder: when the byte is # itself, the last one is a
    // second # and must be encoded, and when it is %, no hex digits follow.
    const std::string uri = UriFromText("https://h/" + std::string(1, static_cast<char>(b)) + "#");
    EXPECT_EQ(uri.find_first_not_of(allowed), std::string::npos) << "byte " << b << ": " << uri;
    // & and ' are URI characters and come through UriFromText bare, so the URI is escaped before
    // the markup check.
    EXPECT_EQ(MarkupFault(EscapeMarkup(uri)), "") << "byte " << b;
  }
}

TEST(PercentEncode, GlyphsOfEveryByteAreTheirUtf8PercentEncoded) {
  for (int b = 0; b < 256; ++b) {
    // The letters put unreserved text on both sides of the byte: 82h is é, so the whole becomes
    // x/A%C3%A9Z.
    const std::string text = "A" + std::string(1, static_cast<char>(b)) + "Z";
    std::string out = "x/";
    AppendPercentEncodedGlyphs(text, &out);
    EXPECT_EQ(out, "x/" + PercentEncode(Cp437ToUtf8(text))) << "byte " << b;
  }
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("DOORKIT.ZIP"), "DOORKIT.ZIP");
  EXPECT_EQ(PercentEncode("a-b_c~d"), "a-b_c~d");
  // Unlike in UriFromText, / and # are encoded, as the result is a single piece of a path, and %
  // always becomes %25, so encoding twice changes the text again.
  EXPECT_EQ(PercentEncode("MY FILE/1#2?%&"), "MY%20FILE%2F1%232%3F%25%26");
  EXPECT_EQ(PercentEncode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(PercentEncode(std::string(1, '\0')), "%00");
}

TEST(WithoutFragment, CutsAtTheFirstHash) {
  EXPECT_EQ(WithoutFragment("https://h/a#b#c"), "https://h/a");
  EXPECT_EQ(WithoutFragment("https://h/a"), "https://h/a");
}

struct FeedUrlCase {
  const char* label;
  std::string address;
  bool accepted;
};

void PrintTo(const FeedUrlCase& c, std::ostream* os) {
  *os << c.label;
}

class FeedUrlProblemCases : public testing::TestWithParam<FeedUrlCase> {};

TEST_P(FeedUrlProblemCases, AcceptsAbsoluteAddressesOnly) {
  const std::string problem = FeedUrlProblem(GetParam().address);
  // Only whether there is a problem is compared; its wording is free to change and is shown when
  // the check fails.
  EXPECT_EQ(problem.empty(), GetParam().accepted) << problem;
}

// Urn passes without any //, since a scheme with something after it is enough. Iri passes with raw
// UTF-8 bytes, while a blank or a line feed is refused rather than encoded.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FeedUrlProblemCases,
    testing::Values(FeedUrlCase{"Https", "https://bbs.example.org/newfiles.atom", true},
                    FeedUrlCase{"FileUrl", "file:///srv/www/newfiles.atom", true},
                    FeedUrlCase{"Iri", "https://bbs.example.org/n\xC3\xA9ws.atom", true},
                    FeedUrlCase{"Urn", "urn:uuid:0d4f6c0e-2f5a-4a36-9c1e-1d2f3a4b5c6d", true},
                    FeedUrlCase{"Empty", "", false},
                    FeedUrlCase{"Relative", "newfiles.atom", false},
                    FeedUrlCase{"NoScheme", "//bbs.example.org/newfiles.atom", false},
                    FeedUrlCase{"SchemeAlone", "https:", false},
                    FeedUrlCase{"Blank", "https://bbs.example.org/new files.atom", false},
                    FeedUrlCase{"LineFeed", "https://bbs.example.org/\n", false},
                    FeedUrlCase{"Fragment", "https://bbs.example.org/newfiles.atom#x", false}),
    [](const testing::TestParamInfo<FeedUrlCase>& info) { return std::string(info.param.label); });

TEST(IsoDate, WritesValidDatesOnly) {
  EXPECT_EQ(IsoDate({2026, 12, 19}), "2026-12-19");
  EXPECT_EQ(IsoDate({1900, 1, 1}), "1900-01-01");
  EXPECT_EQ(IsoDate({2079, 6, 5}), "2079-06-05");
  // Out of range: the nearest valid value of each field.
  EXPECT_EQ(IsoDate({2026, 2, 30}), "2026-02-28");
  // The last day depends on the year as well as the month: 2024 is a leap year, so day 30 becomes
  // 29, not 28.
  EXPECT_EQ(IsoDate({2024, 2, 30}), "2024-02-29");
  EXPECT_EQ(IsoDate({0, 0, 0}), "0001-01-01");
  // Month 13 has to become 12 before the day's limit is known; then 32 becomes 31.
  EXPECT_EQ(IsoDate({12345, 13, 32}), "9999-12-31");
  EXPECT_EQ(IsoDate({-5, -1, -1}), "0001-01-01");
}

TEST(Rfc3339, WritesTheTimeWithItsOffset) {
  // The last field is the offset in minutes: 60 is +01:00.
  EXPECT_EQ(Rfc3339({2026, 12, 20, 4, 30, 15, 60}), "2026-12-20T04:30:15+01:00");
  EXPECT_EQ(Rfc3339({2026, 7, 4, 23, 59, 59, -300}), "2026-07-04T23:59:59-05:00");
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, 0}), "2026-01-01T00:00:00Z");
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, 330}), "2026-01-01T00:00:00+05:30");
  // The sign applies to the whole offset: -570 is minus 9 hours 30 minutes.
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, -570}), "2026-01-01T00:00:00-09:30");
  // Out of range: each field brought into its range.
  EXPECT_EQ(Rfc3339({2026, 13, 40, 24, 60, 61, 100000}), "2026-12-31T23:59:59+23:59");
  EXPECT_EQ(Rfc3339({2026, 6, 31, -1, -1, -1, -100000}), "2026-06-30T00:00:00-23:59");
}

TEST(UtcOffsetText, NamesTheOffsetForPeople) {
  EXPECT_EQ(UtcOffsetText(0), "UTC");
  EXPECT_EQ(UtcOffsetText(60), "UTC+01:00");
  EXPECT_EQ(UtcOffsetText(-300), "UTC-05:00");
  // 345 is 5 * 60 + 45; offsets need not be whole hours.
  EXPECT_EQ(UtcOffsetText(345), "UTC+05:45");
}

}  // namespace
}  // namespace freshet
