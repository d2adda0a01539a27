/*
 * Checks the byte codec with tables of cases, each row giving an offset and the exact result. The
 * fixed-width numbers and the runs of bytes go through both the string and the vector overloads,
 * which must agree. Many rows sit on the edges: the last offset where a field fits, a field cut by
 * the end, the end itself, and offsets so large that adding a width wraps round. The counted texts
 * are read, written, and then written and read back.
 */
#include "common/coding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace freshet {
namespace {

// The largest offset. A check written as offset + width <= size would let it through: kLast + 2
// wraps to 1, which is below 6.
constexpr size_t kLast = std::numeric_limits<size_t>::max();

// Bytes with the top bit set in most places, so that a decoder that widens
// a signed char shows up.
const std::vector<uint8_t> kSix = {0x81, 0xFE, 0xFF, 0x7F, 0x00, 0x80};

// Copies byte for byte, zero bytes included, so that the string overloads see the same data as the
// vector ones.
std::string AsString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One offset into kSix and what each width must read there. A number that is cut off is expected
// as 0, not as the part that is there: at offset 3 the 32-bit number lacks one byte and reads as
// 0, while the 16-bit one still fits.
struct ReadCase {
  const char* name;
  size_t offset;
  uint8_t fixed8;
  uint16_t fixed16;
  uint32_t fixed32;
};

// googletest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class CodingReadTest : public ::testing::TestWithParam<ReadCase> {};

// Every read gives the same value from a string and from a byte vector.
TEST_P(CodingReadTest, FixedWidthNumbers) {
  const ReadCase& c = GetParam();
  const std::string text = AsString(kSix);
  EXPECT_EQ(ReadFixed8(kSix, c.offset), c.fixed8);
  EXPECT_EQ(ReadFixed16(kSix, c.offset), c.fixed16);
  EXPECT_EQ(ReadFixed32(kSix, c.offset), c.fixed32);
  EXPECT_EQ(ReadFixed8(text, c.offset), c.fixed8);
  EXPECT_EQ(ReadFixed16(text, c.offset), c.fixed16);
  EXPECT_EQ(ReadFixed32(text, c.offset), c.fixed32);
}

// From offset 0 the bytes 81 FE FF 7F, lowest first, make 0xFE81 and 0x7FFFFE81. Among six bytes
// the last offset for a 16-bit number is 4 and for a 32-bit number 2. In the wrapping rows the end
// of the field comes out small: kLast - 2 plus 4 is 1, and kLast - 3 plus 4 is 0.
INSTANTIATE_TEST_SUITE_P(Offsets, CodingReadTest,
                         ::testing::Values(ReadCase{"Start", 0, 0x81, 0xFE81, 0x7FFFFE81},
                                           ReadCase{"Middle", 2, 0xFF, 0x7FFF, 0x80007FFF},
                                           ReadCase{"LongOneByteShort", 3, 0x7F, 0x007F, 0},
                                           ReadCase{"LastWholeWord", 4, 0x00, 0x8000, 0},
                                           ReadCase{"LastByte", 5, 0x80, 0, 0},
                                           ReadCase{"AtTheEnd", 6, 0, 0, 0},
                                           ReadCase{"PastTheEnd", 7, 0, 0, 0},
                                           ReadCase{"WordWrapsToTheStart", kLast, 0, 0, 0},
                                           ReadCase{"LongWrapsToTheStart", kLast - 2, 0, 0, 0},
                                           ReadCase{"LongWrapsToTheEnd", kLast - 3, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and hold only letters and digits.
                           return info.param.name;
                         });

TEST(CodingRead, EmptyBytesReadAsZero) {
  const std::vector<uint8_t> none;
  // An empty vector or view may have a null data pointer, so the reads must give 0 without
  // touching it, even at offset 0.
  for (size_t offset : {size_t{0}, size_t{1}, kLast}) {
    EXPECT_EQ(ReadFixed8(none, offset), 0);
    EXPECT_EQ(ReadFixed16(std::string_view(), offset), 0);
    EXPECT_EQ(ReadFixed32(none, offset), 0u);
  }
}

TEST(CodingUnchecked, LeastSignificantByteFirst) {
  struct Case {
    uint32_t value;
    uint8_t bytes[4];
  };
  // The values lie around the byte borders: 0xFFFF fills the two low bytes, 0x10000 is the first
  // to need the third, and 0x80000000 sets only the top bit of the last.
  const Case cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}},
      {0x0000FFFF, {0xFF, 0xFF, 0, 0}},
      {0x00010000, {0, 0, 1, 0}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0x80000000, {0, 0, 0, 0x80}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t encoded[4] = {};
    EncodeFixed32(encoded, c.value);
    EXPECT_EQ(std::vector<uint8_t>(encoded, encoded + 4),
              std::vector<uint8_t>(c.bytes, c.bytes + 4));
    EXPECT_EQ(DecodeFixed32(c.bytes), c.value);
    uint8_t word[2] = {};
    // The low half of the value must give the first two of the four bytes, so one table serves
    // both widths: 0x12345678 is cast to 0x5678 and encodes as 78 56.
    EncodeFixed16(word, static_cast<uint16_t>(c.value));
    EXPECT_EQ(word[0], c.bytes[0]);
    EXPECT_EQ(word[1], c.bytes[1]);
    EXPECT_EQ(DecodeFixed16(c.bytes), static_cast<uint16_t>(c.value));
  }
}

// One write into six bytes. The value is cast down to the width before the call, so 0x1FF written
// as 8 bits stores FF.
struct WriteCase {
  const char* name;
  int width;  // 8, 16 or 32
  size_t offset;
  uint32_t value;
  std::vector<uint8_t> after;  // the six bytes, all 0xAA before
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class CodingWriteTest : public ::testing::TestWithParam<WriteCase> {};

// A write puts the bytes that lie inside and drops the rest, into a string
// as into a byte vector.
TEST_P(CodingWriteTest, FixedWidthNumbers) {
  const WriteCase& c = GetParam();
  // No row writes the byte 0xAA, so a byte that is wrongly written or wrongly left alone shows in
  // the comparison.
  std::vector<uint8_t> bytes(6, 0xAA);
  std::string text(6, '\xAA');
  switch (c.width) {
    case 8:
      WriteFixed8(bytes, c.offset, static_cast<uint8_t>(c.value));
      WriteFixed8(text, c.offset, static_cast<uint8_t>(c.value));
      break;
    case 16:
      WriteFixed16(bytes, c.offset, static_cast<uint16_t>(c.value));
      WriteFixed16(text, c.offset, static_cast<uint16_t>(c.value));
      break;
    default:
      WriteFixed32(bytes, c.offset, c.value);
      WriteFixed32(text, c.offset, c.value);
      break;
  }
  EXPECT_EQ(bytes, c.after);
  EXPECT_EQ(text, AsString(c.after));
}

// What a write that lies wholly outside must leave behind.
const std::vector<uint8_t> kUntouched(6, 0xAA);

// A cut write keeps its low bytes, unlike a cut read, which gives 0. At offset 3 there is room for
// three bytes of 0x12345678: 78 56 34 are stored and 12 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Offsets, CodingWriteTest,
    ::testing::Values(
        WriteCase{"ByteAtTheStart", 8, 0, 0x1FF, {0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        WriteCase{"ByteLast", 8, 5, 0x00, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00}},
        WriteCase{"ByteAtTheEnd", 8, 6, 0x00, kUntouched},
        WriteCase{"ByteAtTheLastOffset", 8, kLast, 0x00, kUntouched},
        WriteCase{"WordAtTheStart", 16, 0, 0x1234, {0x34, 0x12, 0xAA, 0xAA, 0xAA, 0xAA}},
        WriteCase{"WordLastWhole", 16, 4, 0x1234, {0xAA, 0xAA, 0xAA, 0xAA, 0x34, 0x12}},
        WriteCase{"WordCutAtTheEnd", 16, 5, 0x1234, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x34}},
        WriteCase{"WordAtTheEnd", 16, 6, 0x1234, kUntouched},
        WriteCase{"WordWrapsToTheStart", 16, kLast, 0x1234, kUntouched},
        WriteCase{"LongLastWhole", 32, 2, 0x12345678, {0xAA, 0xAA, 0x78, 0x56, 0x34, 0x12}},
        WriteCase{"LongCutByOne", 32, 3, 0x12345678, {0xAA, 0xAA, 0xAA, 0x78, 0x56, 0x34}},
        WriteCase{"LongCutByThree", 32, 5, 0x12345678, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x78}},
        WriteCase{"LongPastTheEnd", 32, 9, 0x12345678, kUntouched},
        WriteCase{"LongWrapsToTheStart", 32, kLast - 1, 0x12345678, kUntouched},
        WriteCase{"LongWrapsToTheEnd", 32, kLast - 3, 0x12345678, kUntouched}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(CodingBytes, ReadsFillWithZerosAndWritesStopAtTheEnd) {
  struct Case {
    size_t offset;
    size_t length;
    std::string read;
    std::string after_write;  // "wxyz" cut to length, written at offset into "abcdef"
  };
  // At offset 4 only two of four bytes are inside, so the read gives "ef" and two zeros, and the
  // write stores just "wx". From kLast - 1 the end of four bytes would wrap to 2, yet nothing may
  // be read or written. A length of 0 changes nothing even at a good offset.
  const Case cases[] = {
      {0, 4, "abcd", std::string("wxyzef")},
      {2, 4, "cdef", std::string("abwxyz")},
      {4, 4, std::string("ef\0\0", 4), std::string("abcdwx")},
      {6, 3, std::string(3, '\0'), "abcdef"},
      {100, 2, std::string(2, '\0'), "abcdef"},
      {kLast, 4, std::string(4, '\0'), "abcdef"},
      {kLast - 1, 4, std::string(4, '\0'), "abcdef"},
      {3, 0, "", "abcdef"},
  };
  const std::string bytes = "abcdef";
  const std::vector<uint8_t> vector_bytes(bytes.begin(), bytes.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // Filled with '?' so that zeros past the end can only come from ReadBytes itself.
    std::string out(c.length, '?');
    ReadBytes(bytes, c.offset, out);
    EXPECT_EQ(out, c.read);
    std::string from_vector(c.length, '?');
    ReadBytes(vector_bytes, c.offset, from_vector);
    EXPECT_EQ(from_vector, c.read);

    // Each row writes into a fresh copy, so no row depends on the one before.
    std::string written = bytes;
    WriteBytes(written, c.offset, std::string_view("wxyz").substr(0, c.length));
    EXPECT_EQ(written, c.after_write);
    std::vector<uint8_t> written_vector = vector_bytes;
    WriteBytes(written_vector, c.offset, std::string_view("wxyz").substr(0, c.length));
    EXPECT_EQ(AsString(written_vector), c.after_write);
  }
}

TEST(CodingCountedText, ReadsTheCountedCharactersOfTheRoom) {
  struct Case {
    std::string bytes;
    size_t offset;
    size_t maximum;
    std::string text;
    uint8_t length_byte;
  };
  // The literals are split after the length byte because a \x escape takes in every hex digit that
  // follows, and A to F are hex digits. The explicit sizes keep zero bytes in the strings.
  const Case cases[] = {
      {std::string("\x04"
                   "ABCDEFG",
                   8),
       0, 5, "ABCD", 4},
      {std::string("\x05"
                   "ABCDEFG",
                   8),
       0, 5, "ABCDE", 5},  // the whole room
      {std::string("\x06"
                   "ABCDEFG",
                   8),
       0, 5, "", 6},  // above the room
      {std::string("\x00"
                   "ABCDEFG",
                   8),
       0, 5, "", 0},
      {std::string("xy\x02\x00\xff", 5), 2, 5, std::string("\x00\xff", 2), 2},  // taken as stored
      {std::string("\xff", 1), 0, 255, "", 255},  // a length byte with nothing after it
      {std::string("\x05"
                   "AB",
                   3),
       0, 12, "AB", 5},                          // runs past the end: what is there
      {std::string("AB\x03", 3), 2, 12, "", 3},  // the length byte is the last byte
      {std::string("AB", 2), 2, 12, "", 0},      // the length byte lies outside
      {std::string("AB", 2), kLast, 12, "", 0},
      {std::string("\x01Z", 2), 0, 0, "", 1},  // no room at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " at " + std::to_string(c.offset));
    // No row expects 99, so a length byte that is never stored fails the check below.
    uint8_t length_byte = 99;
    EXPECT_EQ(ReadCountedText(c.bytes, c.offset, c.maximum, &length_byte), c.text);
    EXPECT_EQ(length_byte, c.length_byte);
    // Leaving out the pointer must give the same text.
    EXPECT_EQ(ReadCountedText(c.bytes, c.offset, c.maximum), c.text);
  }
}

TEST(CodingCountedText, WritesTheLengthByteThenTheTextCutToTheRoom) {
  struct Case {
    size_t buffer;
    size_t offset;
    size_t maximum;
    std::string text;
    // An int, so that -1 can choose the overload that works out the length, while 0 to 255 are
    // stored as raw length bytes.
    int length_byte;  // -1: the length of the text as written
    std::string after;
  };
  const std::string z(1, '\0');
  // The length byte counts the text cut to the room, not what the buffer could take: in six bytes
  // at offset 3, "ABCDE" stores 5 but only "AB". A raw length byte does not change the text
  // either: with 0 and room for 3, "ABC" is still written.
  const Case cases[] = {
      {8, 1, 5, "ABC", -1,
       z +
           "\x03"
           "ABC" +
           z + z + z},
      {8, 1, 5, "ABCDEFG", -1,
       z +
           "\x05"
           "ABCDE" +
           z},  // cut to the room
      {8, 1, 5, "", -1, std::string(8, '\0')},
      {8, 0, 5, "ABC", 200,
       "\xc8"
       "ABC" +
           std::string(4, '\0')},  // a raw length byte
      {8, 0, 3, "ABCDEF", 0, std::string("\0ABC", 4) + std::string(4, '\0')},
      {6, 3, 5, "ABCDE", -1,
       z + z + z +
           "\x05"
           "AB"},  // cut at the end, length kept
      {6, 5, 5, "ABCDE", -1, std::string(5, '\0') + "\x05"},
      {6, 6, 5, "ABCDE", -1, std::string(6, '\0')},
      {6, kLast, 5, "ABCDE", -1, std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.offset));
    std::string bytes(c.buffer, '\0');
    if (c.length_byte < 0) {
      WriteCountedText(bytes, c.offset, c.maximum, c.text);
    } else {
      WriteCountedText(bytes, c.offset, c.maximum, c.text, static_cast<uint8_t>(c.length_byte));
    }
    EXPECT_EQ(bytes, c.after);
  }
}

// What is written reads back, for every room and length up to 255.
TEST(CodingCountedText, RoundTrip) {
  // The rooms go up in steps of 15 and end exactly on 255, the largest length one byte can hold.
  for (size_t maximum = 0; maximum <= 255; maximum += 15) {
    // Up to three characters more than the room, so that the cut is tested too.
    for (size_t length = 0; length <= maximum + 3; ++length) {
      const std::string text(length, 'T');
      // Two bytes in front, the length byte and the room: the field ends exactly at the end of the
      // buffer.
      std::string bytes(2 + maximum + 1, '\0');
      WriteCountedText(bytes, 2, maximum, text);
      EXPECT_EQ(ReadCountedText(bytes, 2, maximum), text.substr(0, maximum))
          << maximum << " " << length;
    }
  }
}

TEST(CodingCountedText, TakesTheCountedBytesExactly) {
  struct Case {
    std::string record;
    size_t offset;
    int maximum;
    std::string text;
    uint8_t length_byte;
  };
  // The counted bytes come back untouched: a length of 3 takes the space, the letter and the byte
  // 01, and stops before "zzz". A length of 12 fills a room of 12, while 13 gives an empty text
  // although 13 letters are there.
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
    uint8_t length_byte = 0;
    // The view points into c.record, which lives until the comparison is done.
    const std::string_view got =
        ReadCountedText(c.record, c.offset, static_cast<size_t>(c.maximum), &length_byte);
    EXPECT_EQ(got, c.text) << "offset " << c.offset;
    EXPECT_EQ(length_byte, c.length_byte) << "offset " << c.offset;
  }
}

TEST(CodingRecordNumbers, AreLittleEndianAndBoundsSafe) {
  // The explicit size is needed because the literal holds zero bytes, at which a plain conversion
  // would stop.
  const std::string record("\x34\x12\xff\xff\x00\x00\x00\x80\xff\xff\xff\x7f\xd0\x02", 14);
  EXPECT_EQ(ReadFixed16(record, 0), 0x1234);
  EXPECT_EQ(ReadFixed16(record, 2), 65535);
  // The last two bytes, D0 02, still form a whole number: 0x02D0.
  EXPECT_EQ(ReadFixed16(record, 12), 0x02d0);
  EXPECT_EQ(ReadFixed16(record, 13), 0);  // one byte short
  EXPECT_EQ(ReadFixed16(record, 14), 0);
  // The cast makes -1 the largest offset, where offset + 2 would wrap to 1.
  EXPECT_EQ(ReadFixed16(record, static_cast<size_t>(-1)), 0);
}

}  // namespace
}  // namespace freshet
