/*
 * Reads field values out of a record through the bounds-aware readers of common/coding.h, then
 * adds the board's own rules: negative numbers become 0, and counts are padded for listing
 * columns.
 */
#include "bbs/field_decoders.h"

#include "common/coding.h"

namespace freshet {

CountedText GetCountedText(std::string_view record, size_t offset, int maximum) {
  CountedText result;
  // A negative maximum converted straight to size_t would become an enormous room.
  const size_t room = maximum > 0 ? static_cast<size_t>(maximum) : 0;
  result.text = std::string(ReadCountedText(record, offset, room, &result.length_byte));
  return result;
}

uint16_t GetWord(std::string_view record, size_t offset) {
  return ReadFixed16(record, offset);
}

int32_t GetLong(std::string_view record, size_t offset) {
  const uint32_t bits = ReadFixed32(record, offset);
  // The top bit set is a negative number, which reads as 0.
  if ((bits & 0x80000000u) != 0) return 0;
  return static_cast<int32_t>(bits);
}

std::string FormatGrouped(int32_t n) {
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567, commas fall at i = 1 and i = 4, where 6 and 3 digits remain; i > 0 keeps 123456
    // from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  if (grouped.size() < kGroupedWidth) grouped.insert(0, kGroupedWidth - grouped.size(), ' ');
  return grouped;
}

}  // namespace freshet
