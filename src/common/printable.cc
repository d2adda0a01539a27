/*
 * Prepares outside text for display: Printable escapes bytes, while Echo only shortens and escapes
 * nothing.
 */
#include "common/printable.h"

namespace freshet {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
const char kCutMark[] = "...";

}  // namespace

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, 9Bh would be negative and index before kHex without this cast.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= kFirstPrintable && c <= kLastPrintable) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string Echo(std::string_view value, size_t longest) {
  if (value.size() <= longest) return std::string(value);
  // The mark comes on top of the limit: 81 characters become 83.
  return std::string(value.substr(0, longest)) + kCutMark;
}

}  // namespace freshet
