#include "bbs/field_decoders.h"

namespace freshet {

namespace {

uint32_t ByteAt(std::string_view record, size_t offset) {
  return static_cast<uint8_t>(record[offset]);
}

// True when the `width` bytes from offset all lie inside the record.
bool Holds(std::string_view record, size_t offset, size_t width) {
  return offset <= record.size() && width <= record.size() - offset;
}

}  // namespace

CountedText GetCountedText(std::string_view record, size_t offset, int maximum) {
  CountedText result;
  if (!Holds(record, offset, 1)) return result;
  result.length_byte = static_cast<uint8_t>(ByteAt(record, offset));
  const int length = result.length_byte;
  if (length == 0 || length > maximum) return result;
  result.text = std::string(record.substr(offset + 1, static_cast<size_t>(length)));
  return result;
}

uint16_t GetWord(std::string_view record, size_t offset) {
  if (!Holds(record, offset, 2)) return 0;
  return static_cast<uint16_t>(ByteAt(record, offset) | (ByteAt(record, offset + 1) << 8));
}

int32_t GetLong(std::string_view record, size_t offset) {
  if (!Holds(record, offset, 4)) return 0;
  const uint32_t bits = ByteAt(record, offset) | (ByteAt(record, offset + 1) << 8) |
                        (ByteAt(record, offset + 2) << 16) | (ByteAt(record, offset + 3) << 24);
  // The top bit set is a negative number, which reads as 0.
  if ((bits & 0x80000000u) != 0) return 0;
  return static_cast<int32_t>(bits);
}

std::string FormatGrouped(int32_t n) {
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  if (grouped.size() < kGroupedWidth) grouped.insert(0, kGroupedWidth - grouped.size(), ' ');
  return grouped;
}

}  // namespace freshet
