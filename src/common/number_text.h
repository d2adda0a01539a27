// Numbers in texts, as the board's files and the screen have them: a number
// read from the start of a text, rounding and truncating to whole numbers,
// and numbers made into text (with a leading blank, or grouped by commas).
#ifndef FRESHET_COMMON_NUMBER_TEXT_H_
#define FRESHET_COMMON_NUMBER_TEXT_H_

#include <cstddef>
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

// A setting's whole number: the text is decimal digits and nothing else (no
// sign, no blank) whose value fits 64 bits. False, with *value unchanged, for
// anything else ("", "12 ", "-1", "1e3", "18446744073709551616").
bool ReadWholeNumber(std::string_view text, uint64_t* value);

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

// n in decimal with a comma before every group of three digits counted from
// the right: 1234567 gives "1,234,567", -1234 gives "-1,234".
std::string WithThousands(int64_t n);
// The same, appended to out.
void AppendWithThousands(int64_t n, std::string* out);

// Width of the text that FormatGrouped makes: 2,147,483,647 fills it.
inline constexpr size_t kGroupedWidth = 13;

// The grouped number text of the listings: n grouped by commas, blanks in
// front up to exactly 13 characters. A negative n is shown as 0 (the fields
// it shows are counts).
std::string FormatGrouped(int32_t n);
// The last width characters of FormatGrouped(n) (width at most 13),
// appended to out: the columns of an upload entry.
void AppendGroupedColumns(int32_t n, size_t width, std::string* out);

}  // namespace freshet

#endif  // FRESHET_COMMON_NUMBER_TEXT_H_
