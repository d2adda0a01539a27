// Capitals as DOS makes them: only the letters a to z have capitals, every
// other byte stays as it is.
#ifndef FRESHET_COMMON_LETTER_CASE_H_
#define FRESHET_COMMON_LETTER_CASE_H_

#include <string>
#include <string_view>

namespace freshet {

// The capital of a letter a to z; every other byte as it is.
inline char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// Only the letters a to z change; every other byte stays as it is.
std::string ToUpper(std::string_view text);
// Whether a and b are the same text in capitals (as ToUpper makes them).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace freshet

#endif  // FRESHET_COMMON_LETTER_CASE_H_
