/*
 * Narrows a view to the part between the first and last byte that is not 20h; the Trim functions
 * copy that part into a string.
 */
#include "common/blanks.h"

namespace freshet {

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // A text that is empty or all blanks has no such byte, and substr(npos) would throw.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view WithoutEndBlanks(std::string_view text) {
  return WithoutTrailingBlanks(WithoutLeadingBlanks(text));
}

std::string TrimLeadingBlanks(std::string_view text) {
  return std::string(WithoutLeadingBlanks(text));
}

std::string TrimTrailingBlanks(std::string_view text) {
  return std::string(WithoutTrailingBlanks(text));
}

std::string TrimBlanks(std::string_view text) {
  return std::string(WithoutEndBlanks(text));
}

}  // namespace freshet
