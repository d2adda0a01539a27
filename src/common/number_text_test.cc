/*
 * Checks reading, rounding and formatting of numbers by tables of inputs and results, with most
 * rows at a limit or at a character that ends a number. Functions that can refuse get a preset
 * output value, so that each refusal also proves the output untouched. Functions that append start
 * from a marker for the same kind of check.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace freshet {
namespace {

struct ReadCase {
  const char* text;
  double value;
};

// The stops follow from taking digits and one point only: "1e5" ends at the "e" and "0x1A" at the
// "x". "inf" and "nan" have no digits, so they return 0 before strtod, which would accept them, is
// called.
TEST(NumberTextRead, ReadsFromTheStartAndStopsAtTheFirstStranger) {
  const ReadCase cases[] = {
      {"", 0},         {"0", 0},       {"14", 14},       {"0014", 14},     {"+7", 7},
      {"-5", -5},      {"7.5", 7.5},   {"180.5", 180.5}, {".5", 0.5},      {"5.", 5},
      {"-.25", -0.25}, {"3,10-12", 3}, {"12-15", 12},    {"1.2.3", 1.2},   {"abc", 0},
      {" 14", 0},      {"1 4", 1},     {"1e5", 1},       {"0x1A", 0},      {"+-3", 0},
      {"--3", 0},      {".", 0},       {"-", 0},         {"+.", 0},        {"-.", 0},
      {"14abc", 14},   {"1,", 1},      {"9.99x", 9.99},  {"32760", 32760}, {"1234", 1234},
      {"inf", 0},      {"nan", 0},
  };
  for (const ReadCase& c : cases) {
    EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(NumberTextRead, StopsWithinAView) {
  // The view covers "12", but "34,5" follows it in memory. ReadNumber copies the digits to a
  // string of their own; strtod run on the view's data would read 1234.
  const std::string list = "1234,5";
  EXPECT_DOUBLE_EQ(ReadNumber(std::string_view(list).substr(0, 2)), 12);
}

TEST(NumberTextRead, HugeDigitStringsGiveInfinityOfTheirSign) {
  const std::string digits(5000, '9');
  // Compared exactly, because EXPECT_DOUBLE_EQ allows a few steps of rounding and would take the
  // largest finite double for infinity.
  EXPECT_EQ(ReadNumber(digits), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadNumber("-" + digits), -std::numeric_limits<double>::infinity());
  // Leading zeros and tiny fractions are no overflow.
  EXPECT_DOUBLE_EQ(ReadNumber(std::string(5000, '0') + "7"), 7);
  // Too small for a double, which strtod may report with the same ERANGE as an overflow. The
  // search for a non-zero digit stops at the point, having seen only "0", so the result is 0 and
  // not infinity.
  EXPECT_DOUBLE_EQ(ReadNumber("0." + std::string(5000, '0') + "1"), 0);
  EXPECT_DOUBLE_EQ(ReadNumber("12." + std::string(5000, '3')), 12.0 + 1.0 / 3.0);
}

// Where a flag is false, the number beside it is only a filler and is not compared.
struct RoundCase {
  double value;
  bool ok;
  int32_t rounded;  // RoundHalfEven
  bool whole_ok;
  int32_t whole;  // WholePart
};

TEST(NumberTextRounding, HalvesGoToTheEvenNeighbourAndWholePartTruncates) {
  const double kInf = std::numeric_limits<double>::infinity();
  // RoundHalfEven works from the floor: -2.5 has floor -3 and rest 0.5, and -3 is odd, so it goes
  // up to -2. At the limits the two functions part: 2147483647.5 rounds to 2147483648, which does
  // not fit, but truncates to a number that does. -2147483648.5 rounds up into range, while
  // -2147483648.6 goes to -2147483649. 0.49999999999999994 would become 1 if rounding added 0.5
  // and took the floor.
  const RoundCase cases[] = {
      {7.5, true, 8, true, 7},
      {6.5, true, 6, true, 6},
      {0.5, true, 0, true, 0},
      {1.5, true, 2, true, 1},
      {180.5, true, 180, true, 180},
      {181.5, true, 182, true, 181},
      {0.49999999999999994, true, 0, true, 0},
      {2.5000001, true, 3, true, 2},
      {-0.5, true, 0, true, 0},
      {-1.5, true, -2, true, -1},
      {-2.5, true, -2, true, -2},
      {-3.9, true, -4, true, -3},
      {2147483647.0, true, 2147483647, true, 2147483647},
      {2147483647.4, true, 2147483647, true, 2147483647},
      {2147483647.5, false, 0, true, 2147483647},
      {2147483648.0, false, 0, false, 0},
      {-2147483648.0, true, -2147483647 - 1, true, -2147483647 - 1},
      {-2147483648.5, true, -2147483647 - 1, true, -2147483647 - 1},
      {-2147483648.6, false, 0, true, -2147483647 - 1},
      {-2147483649.0, false, 0, false, 0},
      {1e300, false, 0, false, 0},
      {kInf, false, 0, false, 0},
      {-kInf, false, 0, false, 0},
      {std::nan(""), false, 0, false, 0},
  };
  for (const RoundCase& c : cases) {
    int32_t rounded = 12345;
    ASSERT_EQ(RoundHalfEven(c.value, &rounded), c.ok) << c.value;
    EXPECT_EQ(rounded, c.ok ? c.rounded : 12345) << c.value;
    int32_t whole = 12345;
    ASSERT_EQ(WholePart(c.value, &whole), c.whole_ok) << c.value;
    EXPECT_EQ(whole, c.whole_ok ? c.whole : 12345) << c.value;
  }
}

TEST(NumberText, NonNegativeNumbersGetOneLeadingBlank) {
  EXPECT_EQ(NumberText(61), " 61");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(46374), " 46374");
  // The lowest 64-bit number has no positive counterpart in its type.
  EXPECT_EQ(NumberText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(NumberTextWithThousands, PutsACommaBeforeEachGroupOfThree) {
  EXPECT_EQ(WithThousands(0), "0");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1000), "1,000");
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
  EXPECT_EQ(WithThousands(-1234), "-1,234");
  // Three digits fill a group, but a comma is written only when a fourth follows, so none lands
  // behind the sign.
  EXPECT_EQ(WithThousands(-100), "-100");
  EXPECT_EQ(WithThousands(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST(NumberTextFormatGrouped, GroupsByThreesInThirteenCharacters) {
  struct Case {
    int32_t n;
    const char* text;
  };
  const Case cases[] = {
      {0, "            0"},
      {7, "            7"},
      {999, "          999"},
      {1000, "        1,000"},
      {65535, "       65,535"},
      {100000, "      100,000"},
      {1234567, "    1,234,567"},
      {10000000, "   10,000,000"},
      {2147483647, "2,147,483,647"},
      {-5, "            0"},
      {-2147483647 - 1, "            0"},
  };
  for (const Case& c : cases) {
    const std::string got = FormatGrouped(c.n);
    EXPECT_EQ(got, c.text) << c.n;
    EXPECT_EQ(got.size(), kGroupedWidth);
  }
  // The columns of an upload entry.
  EXPECT_EQ(FormatGrouped(10000000).substr(13 - 9), "0,000,000");
  // Cutting from the right may keep a padding blank, as here, or lose leading digits, as in the
  // line above.
  EXPECT_EQ(FormatGrouped(1000).substr(13 - 6), " 1,000");
}

TEST(NumberTextFormatGrouped, ColumnsAreTheLastCharactersOfTheGroupedText) {
  struct Case {
    int32_t n;
    size_t width;
    const char* text;
  };
  // A width below the text's length drops characters on the left without any mark: 12,345,678 in 9
  // columns is "2,345,678", and 100,000 in 6 is "00,000".
  const Case cases[] = {
      {0, 9, "        0"},
      {1234567, 9, "1,234,567"},
      {12345678, 9, "2,345,678"},
      {2147483647, 9, "7,483,647"},
      {-5, 9, "        0"},
      {65535, 6, "65,535"},
      {1000, 6, " 1,000"},
      {100000, 6, "00,000"},
      {999, 3, "999"},
      {1000, 1, "0"},
      {2147483647, 13, "2,147,483,647"},
      {7, 13, "            7"},
  };
  for (const Case& c : cases) {
    std::string out = "|";
    AppendGroupedColumns(c.n, c.width, &out);
    EXPECT_EQ(out, std::string("|") + c.text) << c.n << " in " << c.width;
  }
}

}  // namespace
}  // namespace freshet

namespace freshet {
namespace {

// A setting's whole number: digits and nothing else, within 64 bits.
TEST(ReadWholeNumber, DigitsAndNothingElseWithinSixtyFourBits) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  // The limit is tested before each multiplication. After 1844674407370955161, a last digit 5
  // still fits and gives UINT64_MAX, but a 6 is refused. Leading zeros do not count, since the
  // value is limited and not the length.
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"600000", true, 600000},
      {"18446744073709551615", true, UINT64_MAX},
      {"00000000000000000000001", true, 1},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"+1", false, 0},
      {"-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e3", false, 0},
      {"0x10", false, 0},
      {"12.5", false, 0},
  };
  for (const Case& c : cases) {
    // "12.5" and "1e3" fail only after some digits were taken, so the 7 also shows that no partial
    // value gets out.
    uint64_t value = 7;
    EXPECT_EQ(ReadWholeNumber(c.text, &value), c.ok) << "\"" << c.text << "\"";
    EXPECT_EQ(value, c.ok ? c.value : 7) << "\"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace freshet
