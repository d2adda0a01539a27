#include "common/markup.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/cp437.h"
#include "common/utf8.h"

namespace freshet {
namespace {

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
bool IsNoncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// What stands in markup for code point c.
void AppendEscaped(char32_t c, std::string* out) {
  if (!IsXmlChar(c) || IsControl(c) || IsNoncharacter(c)) c = kReplacementCharacter;
  switch (c) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\'':
      *out += "&#39;";
      return;
    default:
      AppendUtf8(c, out);
  }
}

// Whether a byte stands for itself in markup, both as code page 437 and as
// UTF-8: printable ASCII but & < > " '. Known when the program is built, so
// that a text with nothing to escape is copied after one look at each byte.
constexpr bool IsPlainByte(unsigned char b) {
  return b >= 0x20 && b < 0x7F && b != '&' && b != '<' && b != '>' && b != '"' && b != '\'';
}
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b)
    plain[static_cast<size_t>(b)] = IsPlainByte(static_cast<unsigned char>(b));
  return plain;
}();

// Where the first byte from i on lies that does not stand for itself, or
// the text's size.
size_t PlainEnd(std::string_view text, size_t i) {
  const char* const data = text.data();
  const size_t size = text.size();
  while (i < size && kPlainByte[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}

// Each code page 437 byte's glyph as it stands in markup, worked out once.
struct Markup {
  char bytes[7];  // "&quot;" is the longest
  uint8_t length;
};
const std::array<Markup, 256>& Cp437Markup() {
  static const std::array<Markup, 256> kTable = [] {
    std::array<Markup, 256> table{};
    for (int b = 0; b < 256; ++b) {
      std::string text;
      AppendEscaped(Cp437Glyph(static_cast<uint8_t>(b)), &text);
      Markup& m = table[static_cast<size_t>(b)];
      m.length = static_cast<uint8_t>(text.size());
      std::memcpy(m.bytes, text.data(), text.size());
    }
    return table;
  }();
  return kTable;
}

}  // namespace

bool IsXmlChar(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendEscapedMarkup(std::string_view utf8, std::string* out) {
  // Runs of plain ASCII are copied as they are.
  size_t i = 0;
  while (true) {
    const size_t plain_end = PlainEnd(utf8, i);
    out->append(utf8.data() + i, plain_end - i);
    i = plain_end;
    if (i == utf8.size()) return;
    char32_t c = 0;
    const size_t length = DecodeUtf8(utf8, i, &c);
    // Each byte of what is not well-formed stands for one malformed byte.
    AppendEscaped(length == 0 ? kReplacementCharacter : c, out);
    i += length == 0 ? 1 : length;
  }
}

std::string EscapeMarkup(std::string_view utf8) {
  std::string out;
  AppendEscapedMarkup(utf8, &out);
  return out;
}

void AppendMarkupFromCp437(std::string_view cp437, std::string* out) {
  size_t i = PlainEnd(cp437, 0);
  out->append(cp437.data(), i);
  if (i == cp437.size()) return;
  const std::array<Markup, 256>& table = Cp437Markup();
  while (i < cp437.size()) {
    const Markup& m = table[static_cast<unsigned char>(cp437[i])];
    out->append(m.bytes, m.length);
    const size_t plain_end = PlainEnd(cp437, i + 1);
    out->append(cp437.data() + i + 1, plain_end - i - 1);
    i = plain_end;
  }
}

std::string MarkupFromCp437(std::string_view cp437) {
  std::string out;
  AppendMarkupFromCp437(cp437, &out);
  return out;
}

}  // namespace freshet
