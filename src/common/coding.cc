/*
 * Moves runs of bytes and counted texts in and out of a buffer. BytesInside cuts a run to what the
 * buffer holds before memcpy sees it, and the char overloads pass through AsBytes to the unsigned
 * ones, so both kinds of buffer share one cut.
 */
#include "common/coding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace freshet {

void ReadBytes(std::span<const uint8_t> bytes, size_t offset, std::span<char> out) {
  const size_t inside = BytesInside(bytes.size(), offset, out.size());
  // With nothing inside, offset may lie far past the end, so the pointer sum must not even be
  // formed.
  if (inside > 0) std::memcpy(out.data(), bytes.data() + offset, inside);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(inside), out.end(), '\0');
}

void ReadBytes(std::string_view bytes, size_t offset, std::span<char> out) {
  ReadBytes(AsBytes(bytes), offset, out);
}

std::string_view ReadCountedText(std::string_view bytes, size_t offset, size_t maximum,
                                 uint8_t* length_byte) {
  const uint8_t length = ReadFixed8(bytes, offset);
  // Stored before the length is judged: a 6 with maximum 5 gives an empty text but still reports
  // 6.
  if (length_byte != nullptr) *length_byte = length;
  if (length == 0 || length > maximum) return {};
  // The length byte is inside (it is not 0), so offset + 1 cannot overflow.
  return bytes.substr(offset + 1, length);
}

void WriteBytes(std::span<uint8_t> bytes, size_t offset, std::string_view data) {
  const size_t inside = BytesInside(bytes.size(), offset, data.size());
  if (inside > 0) std::memcpy(bytes.data() + offset, data.data(), inside);
}

void WriteBytes(std::span<char> bytes, size_t offset, std::string_view data) {
  WriteBytes(AsBytes(bytes), offset, data);
}

void WriteCountedText(std::span<char> bytes, size_t offset, size_t maximum, std::string_view text) {
  const std::string_view written = text.substr(0, maximum);
  WriteCountedText(bytes, offset, maximum, written, static_cast<uint8_t>(written.size()));
}

void WriteCountedText(std::span<char> bytes, size_t offset, size_t maximum, std::string_view text,
                      uint8_t length_byte) {
  WriteFixed8(bytes, offset, length_byte);
  // Here offset + 1 would wrap to 0 and put the text at the start of the buffer.
  if (offset == std::numeric_limits<size_t>::max()) return;
  WriteBytes(bytes, offset + 1, text.substr(0, maximum));
}

}  // namespace freshet
