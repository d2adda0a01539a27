// The byte codec of the board's files and of the record store's memory:
// fixed-width little-endian numbers of 8, 16 and 32 bits, runs of bytes and
// counted texts (a length byte, then room for a maximum number of
// characters). Every layout of the program is read and written through it.
//
// Two levels:
//   - DecodeFixed16/32 and EncodeFixed16/32 work on a pointer and trust the
//     caller to have checked that the bytes are there;
//   - the Read and Write functions are bounds-checked on the bytes they are
//     given. A number that does not lie wholly inside the bytes reads as 0;
//     a write puts the bytes that lie inside and drops the rest, so a field
//     that runs past the end is cut off there. No offset, however large,
//     reads or writes outside, and none overflows.
//
// The bytes are a std::string or std::string_view (the board's files) or a
// std::vector<uint8_t> (the record store's memory); the numbers and the runs
// of bytes take either, the counted texts (found only in the board's files)
// take strings.
#ifndef FRESHET_COMMON_CODING_H_
#define FRESHET_COMMON_CODING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace freshet {

// --- Unchecked ---------------------------------------------------------------

inline uint16_t DecodeFixed16(const uint8_t* p) {
  return static_cast<uint16_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void EncodeFixed16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// --- Bounds checks -----------------------------------------------------------

// Whether the `width` bytes from offset lie wholly inside `size` bytes.
inline constexpr bool FieldInside(size_t size, size_t offset, size_t width) {
  return offset <= size && width <= size - offset;
}

// How many of the `width` bytes from offset lie inside `size` bytes.
inline constexpr size_t BytesInside(size_t size, size_t offset, size_t width) {
  if (offset >= size) return 0;
  return width <= size - offset ? width : size - offset;
}

// The same bytes seen as unsigned bytes.
inline std::span<const uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

inline std::span<uint8_t> AsBytes(std::span<char> bytes) {
  return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

// --- Checked reads -------------------------------------------------------------

inline uint8_t ReadFixed8(std::span<const uint8_t> bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

inline uint16_t ReadFixed16(std::span<const uint8_t> bytes, size_t offset) {
  return FieldInside(bytes.size(), offset, 2) ? DecodeFixed16(bytes.data() + offset) : 0;
}

inline uint32_t ReadFixed32(std::span<const uint8_t> bytes, size_t offset) {
  return FieldInside(bytes.size(), offset, 4) ? DecodeFixed32(bytes.data() + offset) : 0;
}

inline uint8_t ReadFixed8(std::string_view bytes, size_t offset) {
  return ReadFixed8(AsBytes(bytes), offset);
}

inline uint16_t ReadFixed16(std::string_view bytes, size_t offset) {
  return ReadFixed16(AsBytes(bytes), offset);
}

inline uint32_t ReadFixed32(std::string_view bytes, size_t offset) {
  return ReadFixed32(AsBytes(bytes), offset);
}

// Copies the out.size() bytes from offset into out; those that lie outside
// the bytes read as 0.
void ReadBytes(std::span<const uint8_t> bytes, size_t offset, std::span<char> out);
void ReadBytes(std::string_view bytes, size_t offset, std::span<char> out);

// The characters of the counted text whose length byte L is at offset,
// followed by room for `maximum` characters: the L bytes after the length
// byte, exactly as stored, when 1 <= L <= maximum (as many of them as lie
// inside the bytes); empty when L is 0 or above the maximum, or when the
// length byte lies outside (L then reads as 0). *length_byte := L when not
// null. The result points into the bytes.
std::string_view ReadCountedText(std::string_view bytes, size_t offset, size_t maximum,
                                 uint8_t* length_byte = nullptr);

// --- Checked writes ------------------------------------------------------------

inline void WriteFixed8(std::span<uint8_t> bytes, size_t offset, uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
}

inline void WriteFixed16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  if (FieldInside(bytes.size(), offset, 2)) {
    EncodeFixed16(bytes.data() + offset, value);
  } else {
    WriteFixed8(bytes, offset, static_cast<uint8_t>(value));
  }
}

inline void WriteFixed32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  if (FieldInside(bytes.size(), offset, 4)) {
    EncodeFixed32(bytes.data() + offset, value);
  } else {
    for (size_t i = 0; i < BytesInside(bytes.size(), offset, 4); ++i) {
      bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
}

inline void WriteFixed8(std::span<char> bytes, size_t offset, uint8_t value) {
  WriteFixed8(AsBytes(bytes), offset, value);
}

inline void WriteFixed16(std::span<char> bytes, size_t offset, uint16_t value) {
  WriteFixed16(AsBytes(bytes), offset, value);
}

inline void WriteFixed32(std::span<char> bytes, size_t offset, uint32_t value) {
  WriteFixed32(AsBytes(bytes), offset, value);
}

// Copies data to offset, as far as the bytes reach.
void WriteBytes(std::span<uint8_t> bytes, size_t offset, std::string_view data);
void WriteBytes(std::span<char> bytes, size_t offset, std::string_view data);

// A counted text at offset with room for `maximum` characters: the length
// byte, then the text cut to the room. The length byte is the length of the
// text as written, or `length_byte` stored as it is (a damaged field).
void WriteCountedText(std::span<char> bytes, size_t offset, size_t maximum, std::string_view text);
void WriteCountedText(std::span<char> bytes, size_t offset, size_t maximum, std::string_view text,
                      uint8_t length_byte);

}  // namespace freshet

#endif  // FRESHET_COMMON_CODING_H_
