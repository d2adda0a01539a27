// Blanks at the ends of a text: only the blank (20h) counts as one.
#ifndef FRESHET_COMMON_BLANKS_H_
#define FRESHET_COMMON_BLANKS_H_

#include <string>
#include <string_view>

namespace freshet {

// Remove blanks (20h only) from both ends, from the start, or from the end.
std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);

}  // namespace freshet

#endif  // FRESHET_COMMON_BLANKS_H_
