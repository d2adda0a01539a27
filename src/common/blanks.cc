/*
 * Trims by finding the outermost characters that are not blanks and copying what lies between; a
 * text that is empty or all blanks gives an empty one.
 */
#include "common/blanks.h"

namespace freshet {

std::string TrimLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first));
}

std::string TrimTrailingBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return std::string();
  return std::string(text.substr(0, last + 1));
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  // For "  a b " first is 2 and last is 4, so three characters are kept, the inner blank among
  // them.
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace freshet
