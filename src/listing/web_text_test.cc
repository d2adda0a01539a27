/*
 * Checks the address, encoding, date and offset texts against exact expected strings. Address
 * rules run as tables of labelled cases, and two sweeps over all 256 byte values cover what the
 * tables do not list. The date and time tests pair ordinary values with out-of-range ones, so they
 * fix the clamping as well as the format.
 */
#include "listing/web_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/markup.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

// One address and the exact URI expected from it. The label becomes part of the test's name, so it
// must be unique in its table and hold only letters, digits or underscores.
struct UriCase {
  const char* label;
  std::string address;
  std::string uri;
};

// GoogleTest finds this overload by argument type and prints the label instead of the struct's raw
// bytes.
void PrintTo(const UriCase& c, std::ostream* os) {
  *os << c.label;
}

class UriFromTextCases : public testing::TestWithParam<UriCase> {};

TEST_P(UriFromTextCases, GivesAUri) {
  EXPECT_EQ(UriFromText(GetParam().address), GetParam().uri);
}

// The control byte case gives its length, 13, because a plain literal would end at the zero byte:
// 10 characters of address and 3 control bytes. The bracket cases cover an address with a host,
// where only the host's brackets stay, and one without, where none do.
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
    // The closing # puts each byte ahead of a fragment mark. For the byte # itself, the closing
    // one is then the second and must become %23; for %, it is no hex digit, so the % must become
    // %25.
    const std::string uri = UriFromText("https://h/" + std::string(1, static_cast<char>(b)) + "#");
    EXPECT_EQ(uri.find_first_not_of(allowed), std::string::npos) << "byte " << b << ": " << uri;
    // Escaping is still needed, as & and ' are URI characters and come through the conversion
    // unchanged.
    EXPECT_EQ(MarkupFault(EscapeMarkup(uri)), "") << "byte " << b;
  }
}

TEST(PercentEncode, GlyphsOfEveryByteAreTheirUtf8PercentEncoded) {
  for (int b = 0; b < 256; ++b) {
    // The plain letters on both sides make the function copy a run before the encoded glyph and
    // another after it. The "x/" already in out must survive.
    const std::string text = "A" + std::string(1, static_cast<char>(b)) + "Z";
    std::string out = "x/";
    AppendPercentEncodedGlyphs(text, &out);
    EXPECT_EQ(out, "x/" + PercentEncode(Cp437ToUtf8(text))) << "byte " << b;
  }
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("DOORKIT.ZIP"), "DOORKIT.ZIP");
  EXPECT_EQ(PercentEncode("a-b_c~d"), "a-b_c~d");
  // Even the delimiters / # ? & are encoded, since the input is one piece of a path and not a
  // whole address. UriFromText would keep them.
  EXPECT_EQ(PercentEncode("MY FILE/1#2?%&"), "MY%20FILE%2F1%232%3F%25%26");
  EXPECT_EQ(PercentEncode("\xC3\xA9"), "%C3%A9");
  // Built with a count, because a zero byte in a plain literal would read as empty text.
  EXPECT_EQ(PercentEncode(std::string(1, '\0')), "%00");
}

TEST(WithoutFragment, CutsAtTheFirstHash) {
  EXPECT_EQ(WithoutFragment("https://h/a#b#c"), "https://h/a");
  EXPECT_EQ(WithoutFragment("https://h/a"), "https://h/a");
}

struct FeedUrlCase {
  const char* label;
  std::string address;
  // Whether the problem must come back empty. The wording of a refusal is not compared, only
  // printed when a check fails.
  bool accepted;
};

void PrintTo(const FeedUrlCase& c, std::ostream* os) {
  *os << c.label;
}

// Both tests below use this fixture, so each address runs once as the feed's and once as the
// page's.
class FeedUrlProblemCases : public testing::TestWithParam<FeedUrlCase> {};

TEST_P(FeedUrlProblemCases, AcceptsAbsoluteAddressesOnly) {
  const std::string problem = FeedUrlProblem(GetParam().address);
  EXPECT_EQ(problem.empty(), GetParam().accepted) << problem;
}

TEST_P(FeedUrlProblemCases, ThePagesAddressFollowsTheSameRules) {
  const std::string problem = PageUrlProblem(GetParam().address);
  EXPECT_EQ(problem.empty(), GetParam().accepted) << problem;
}

// The refused addresses reach different checks: "https:" has a scheme of 6 characters and nothing
// after it, while the one that starts with slashes fails at its first character.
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
  EXPECT_EQ(IsoDate({2024, 2, 30}), "2024-02-29");
  EXPECT_EQ(IsoDate({0, 0, 0}), "0001-01-01");
  // Month 13 becomes 12 first, so day 32 is then cut to December's 31.
  EXPECT_EQ(IsoDate({12345, 13, 32}), "9999-12-31");
  EXPECT_EQ(IsoDate({-5, -1, -1}), "0001-01-01");
}

TEST(Rfc3339, WritesTheTimeWithItsOffset) {
  // The fields are year, month, day, hour, minute, second and the offset in minutes, so 60 is one
  // hour east.
  EXPECT_EQ(Rfc3339({2026, 12, 20, 4, 30, 15, 60}), "2026-12-20T04:30:15+01:00");
  EXPECT_EQ(Rfc3339({2026, 7, 4, 23, 59, 59, -300}), "2026-07-04T23:59:59-05:00");
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, 0}), "2026-01-01T00:00:00Z");
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, 330}), "2026-01-01T00:00:00+05:30");
  // 570 minutes are 9 hours and 30 minutes; the sign must not reach the minutes.
  EXPECT_EQ(Rfc3339({2026, 1, 1, 0, 0, 0, -570}), "2026-01-01T00:00:00-09:30");
  // Out of range: each field brought into its range.
  EXPECT_EQ(Rfc3339({2026, 13, 40, 24, 60, 61, 100000}), "2026-12-31T23:59:59+23:59");
  // The offset stops at -1439 minutes, which is -23:59, and June's day 31 becomes 30.
  EXPECT_EQ(Rfc3339({2026, 6, 31, -1, -1, -1, -100000}), "2026-06-30T00:00:00-23:59");
}

TEST(UtcOffsetText, NamesTheOffsetForPeople) {
  EXPECT_EQ(UtcOffsetText(0), "UTC");
  EXPECT_EQ(UtcOffsetText(60), "UTC+01:00");
  EXPECT_EQ(UtcOffsetText(-300), "UTC-05:00");
  // 345 is 5 * 60 + 45, an offset that is not a whole number of hours.
  EXPECT_EQ(UtcOffsetText(345), "UTC+05:45");
}

}  // namespace
}  // namespace freshet
