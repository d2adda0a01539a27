/*
 * Runs the decoder over a table of labelled byte sequences, one test for each row, and has the
 * encoder write every accepted code point back, which must give the same bytes. A separate test
 * covers positions other than the start of the text.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <ostream>

namespace freshet {
namespace {

struct DecodeCase {
  const char* label;
  std::string text;
  size_t length;  // 0: malformed
  char32_t c;
};

// GoogleTest finds this function by argument-dependent lookup and prints the label in place of the
// row's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.label;
}

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, GivesTheCodePointOfAWellFormedSequenceOnly) {
  const DecodeCase& d = GetParam();
  // No row expects 0xDEAD, so a decoder that returned a length without setting the code point
  // would be caught.
  char32_t c = 0xDEAD;
  EXPECT_EQ(DecodeUtf8(d.text, 0, &c), d.length);
  if (d.length > 0) {
    EXPECT_EQ(c, d.c);
    // And back: what is decoded is what AppendUtf8 writes.
    std::string again;
    AppendUtf8(c, &again);
    // Cut to the decoded length, because a row may hold more than one sequence.
    EXPECT_EQ(again, d.text.substr(0, d.length));
  }
}

// The labels become parts of test names, so they must be unique and hold only letters, digits or
// underscores. The null byte is built by count, since a plain literal would end before it. The
// three overlong rows all spell 0x2F, in two, three and four bytes.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decode,
    ::testing::Values(DecodeCase{"Ascii", "A", 1, 'A'},
                      DecodeCase{"Nul", std::string(1, '\0'), 1, 0},
                      DecodeCase{"TwoBytes", "\xC3\xA9", 2, 0xE9},
                      DecodeCase{"ThreeBytes", "\xE2\x98\xBA", 3, 0x263A},
                      DecodeCase{"FourBytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
                      DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
                      DecodeCase{"OnlyTheFirstSequence", "\xC3\xA9\xC3\xA9", 2, 0xE9},
                      DecodeCase{"StrayContinuation", "\x80", 0, 0},
                      DecodeCase{"OverlongTwoBytes", "\xC0\xAF", 0, 0},
                      DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", 0, 0},
                      DecodeCase{"OverlongFourBytes", "\xF0\x80\x80\xAF", 0, 0},
                      DecodeCase{"Surrogate", "\xED\xA0\x80", 0, 0},
                      DecodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", 0, 0},
                      DecodeCase{"LeadF5", "\xF5\x80\x80\x80", 0, 0},
                      DecodeCase{"CutShort", "\xE2\x98", 0, 0},
                      DecodeCase{"ContinuationMissing", "\xE2\x41\xBA", 0, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.label; });

TEST(Utf8Decode, NothingStartsAtTheEnd) {
  char32_t c = 0;
  EXPECT_EQ(DecodeUtf8("ab", 2, &c), 0u);
  // The position counts bytes from the start of the text, and a sequence may end exactly at its
  // end.
  EXPECT_EQ(DecodeUtf8("ab", 1, &c), 1u);
  EXPECT_EQ(c, U'b');
}

}  // namespace
}  // namespace freshet
