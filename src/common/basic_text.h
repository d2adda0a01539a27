// The text rules that the whole program shares: reading a number from the
// start of a text, rounding and truncating to whole numbers, turning a number
// into text, capitals and blank trimming.
//
// Texts are strings of single bytes; only the blank (20h) counts as a blank,
// and only the letters a to z have capitals.
#ifndef FRESHET_COMMON_BASIC_TEXT_H_
#define FRESHET_COMMON_BASIC_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace freshet {

// Reads a decimal number from the start of the text: an optional sign (+ or
// -), digits, and an optional decimal point with fraction digits (".5" and
// "5." are numbers too). Reading stops at the first character that cannot
// continue the number; a text that does not begin with a number reads as 0.
// No blanks are skipped, and there are no exponents and no hexadecimal. A
// digit string too long for a double gives an infinity of its sign.
double ReadNumber(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour (7.5 gives
// 8, 6.5 gives 6, -2.5 gives -2). False, with *out unchanged, when v is not
// finite or the result does not fit a signed 32-bit number.
bool RoundHalfEven(double v, int32_t* out);

// The whole part of v, truncated toward zero (-3.9 gives -3). False, with
// *out unchanged, when v is not finite or the result does not fit a signed
// 32-bit number.
bool WholePart(double v, int32_t* out);

// The number in decimal, with one leading blank when it is not negative:
// 61 gives " 61", -5 gives "-5".
std::string NumberText(int64_t n);

// The capital of a letter a to z; every other byte as it is.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// Only the letters a to z change; every other byte stays as it is.
std::string ToUpper(std::string_view text);
// Whether a and b are the same text in capitals (as ToUpper makes them).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Remove blanks (20h only) from both ends, from the start, or from the end.
std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);

}  // namespace freshet

#endif  // FRESHET_COMMON_BASIC_TEXT_H_
