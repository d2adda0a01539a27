// Blanks at the ends of a text: only the blank (20h) counts as one.
#ifndef FRESHET_COMMON_BLANKS_H_
#define FRESHET_COMMON_BLANKS_H_

#include <string>
#include <string_view>

namespace freshet {

// The text without its blanks (20h only) at both ends, at the start, or at
// the end: a part of the text itself, nothing copied.
std::string_view WithoutEndBlanks(std::string_view text);
std::string_view WithoutLeadingBlanks(std::string_view text);
std::string_view WithoutTrailingBlanks(std::string_view text);

// The same, as a text of its own.
std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);

}  // namespace freshet

#endif  // FRESHET_COMMON_BLANKS_H_
