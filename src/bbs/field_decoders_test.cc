/*
 * Checks the field decoders on hand-made records and on fixed numbers. Counted text and
 * little-endian numbers are read at offsets inside, at the edge of and far beyond a record, and
 * missing bytes must give an empty text or 0, with no fault. The grouped number text is checked
 * for its fixed width, because upload entries cut their columns from its right end.
 */
#include "bbs/field_decoders.h"

#include <gtest/gtest.h>

#include <string>

namespace freshet {
namespace {

TEST(FieldDecodersCountedText, TakesTheCountedBytesExactly) {
  struct Case {
    std::string record;
    size_t offset;
    int maximum;
    std::string text;
    uint8_t length_byte;
  };
  // A length byte above the maximum empties the text but is still reported: 13 with a maximum of
  // 12 gives "" and 13, while 12 gives the first 12 of 13 characters. The literals are split after
  // an escape because a following A to F would be read as more hex digits, and the explicit
  // lengths keep zero bytes in the record.
  const Case cases[] = {
      {std::string("\x05HELLOxyz", 9), 0, 12, "HELLO", 5},
      {std::string("ab\x03 a\x01zzz", 9), 2, 12, std::string(" a\x01", 3), 3},
      {std::string("\x0c"
                   "ABCDEFGHIJKLM",
                   14),
       0, 12, "ABCDEFGHIJKL", 12},
      {std::string("\x0d"
                   "ABCDEFGHIJKLM",
                   14),
       0, 12, "", 13},
      {std::string("\x00"
                   "ABC",
                   4),
       0, 12, "", 0},
      {std::string("\xff"
                   "ABC",
                   4),
       0, 75, "", 255},
      {std::string("\x02"
                   "\x00\xe9",
                   3),
       0, 5, std::string("\x00\xe9", 2), 2},
      // Short records: the characters that are there, or nothing.
      {std::string("\x05"
                   "AB",
                   3),
       0, 12, "AB", 5},
      {std::string("AB\x03", 3), 2, 12, "", 3},
      {std::string("AB", 2), 2, 12, "", 0},
      {std::string("AB", 2), 200, 12, "", 0},
  };
  for (const Case& c : cases) {
    const CountedText got = GetCountedText(c.record, c.offset, c.maximum);
    EXPECT_EQ(got.text, c.text) << "offset " << c.offset;
    EXPECT_EQ(got.length_byte, c.length_byte) << "offset " << c.offset;
  }
}

TEST(FieldDecodersNumbers, AreLittleEndianAndBoundsSafe) {
  const std::string record("\x34\x12\xff\xff\x00\x00\x00\x80\xff\xff\xff\x7f\xd0\x02", 14);
  EXPECT_EQ(GetWord(record, 0), 0x1234);
  EXPECT_EQ(GetWord(record, 2), 65535);
  EXPECT_EQ(GetWord(record, 12), 0x02d0);
  EXPECT_EQ(GetWord(record, 13), 0);  // one byte short
  EXPECT_EQ(GetWord(record, 14), 0);
  // The largest offset there is: a bounds check written as offset + 2 would wrap round to 1 and
  // let the read through.
  EXPECT_EQ(GetWord(record, static_cast<size_t>(-1)), 0);

  EXPECT_EQ(GetLong(record, 0), 0);  // ffff1234: negative
  EXPECT_EQ(GetLong(record, 4), 0);  // 80000000: the most negative
  EXPECT_EQ(GetLong(record, 8), 2147483647);
  EXPECT_EQ(GetLong(record, 10), 0x02d07fff);
  EXPECT_EQ(GetLong(record, 11), 0);  // three bytes short of four
  EXPECT_EQ(GetLong(std::string("\x87\xd6\x12\x00", 4), 0), 1234567);
  EXPECT_EQ(GetLong(std::string("\x00\x00\x00\x00", 4), 0), 0);
}

TEST(FieldDecodersFormatGrouped, GroupsByThreesInThirteenCharacters) {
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
    // The largest number, 2,147,483,647, fills all 13 characters, so no value of the type needs
    // more.
    EXPECT_EQ(got.size(), kGroupedWidth);
  }
  // The columns of an upload entry.
  EXPECT_EQ(FormatGrouped(10000000).substr(13 - 9), "0,000,000");
  EXPECT_EQ(FormatGrouped(1000).substr(13 - 6), " 1,000");
}

}  // namespace
}  // namespace freshet
