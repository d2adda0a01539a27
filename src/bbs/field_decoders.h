// Decoders for the fields of the board's binary files (MAKEWILD.DAT and
// ALLFILES.DAT): counted texts, little-endian numbers, and the grouped
// number text of the listings.
//
// Every decoder is safe on a record that is too short: a number field that
// does not lie wholly inside the record reads as 0, a counted text whose
// length byte lies beyond the end is empty, and a counted text that runs
// past the end keeps the characters that are there.
#ifndef FRESHET_BBS_FIELD_DECODERS_H_
#define FRESHET_BBS_FIELD_DECODERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace freshet {

// A counted text: the value, and the raw length byte it was stored with.
struct CountedText {
  std::string text;
  uint8_t length_byte = 0;
};

// A length byte L at offset, followed by room for `maximum` characters. The
// value is the L bytes after the length byte, taken exactly as stored, when
// 1 <= L <= maximum; it is empty when L is 0 or above the maximum.
CountedText GetCountedText(std::string_view record, size_t offset, int maximum);

// The unsigned 16-bit little-endian number at offset.
uint16_t GetWord(std::string_view record, size_t offset);

// The signed 32-bit little-endian number at offset; a negative value reads
// as 0, so the result is 0 to 2147483647.
int32_t GetLong(std::string_view record, size_t offset);

// Width of the text that FormatGrouped makes: 2,147,483,647 fills it.
inline constexpr size_t kGroupedWidth = 13;

// n in decimal with a comma before every group of three digits counted from
// the right (1234567 gives 1,234,567), blanks in front up to exactly 13
// characters. A negative n is shown as 0 (the fields it shows are counts).
std::string FormatGrouped(int32_t n);

}  // namespace freshet

#endif  // FRESHET_BBS_FIELD_DECODERS_H_
