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

// Each code page 437 byte's glyph as it stands in markup, worked out once. A
// byte below 80h is also that ASCII character in UTF-8, and stands for itself
// exactly when it is plain here (printable ASCII but & < > " ').
struct Markup {
  char bytes[7];  // "&quot;" is the longest
  uint8_t length;
  bool plain;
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
      m.plain = text.size() == 1 && text[0] == static_cast<char>(b);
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
  const std::array<Markup, 256>& table = Cp437Markup();
  // Runs of plain ASCII are copied as they are.
  size_t plain_from = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 && table[b].plain) {
      ++i;
      continue;
    }
    out->append(utf8.data() + plain_from, i - plain_from);
    char32_t c = 0;
    const size_t length = DecodeUtf8(utf8, i, &c);
    // Each byte of what is not well-formed stands for one malformed byte.
    AppendEscaped(length == 0 ? kReplacementCharacter : c, out);
    i += length == 0 ? 1 : length;
    plain_from = i;
  }
  out->append(utf8.data() + plain_from, utf8.size() - plain_from);
}

std::string EscapeMarkup(std::string_view utf8) {
  std::string out;
  AppendEscapedMarkup(utf8, &out);
  return out;
}

void AppendMarkupFromCp437(std::string_view cp437, std::string* out) {
  const std::array<Markup, 256>& table = Cp437Markup();
  size_t plain_from = 0;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const Markup& m = table[static_cast<unsigned char>(cp437[i])];
    if (m.plain) continue;
    out->append(cp437.data() + plain_from, i - plain_from);
    out->append(m.bytes, m.length);
    plain_from = i + 1;
  }
  out->append(cp437.data() + plain_from, cp437.size() - plain_from);
}

std::string MarkupFromCp437(std::string_view cp437) {
  std::string out;
  AppendMarkupFromCp437(cp437, &out);
  return out;
}

}  // namespace freshet
