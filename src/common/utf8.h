// UTF-8, written and read.
#ifndef FRESHET_COMMON_UTF8_H_
#define FRESHET_COMMON_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace freshet {

// Shown for a byte that is not part of well-formed UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of code point c to out.
void AppendUtf8(char32_t c, std::string* out);

// The length of the well-formed UTF-8 sequence that starts at text[at], with
// its code point in *c; 0 when none starts there (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point beyond
// U+10FFFF, a sequence cut short by the end of the text).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* c);

}  // namespace freshet

#endif  // FRESHET_COMMON_UTF8_H_
