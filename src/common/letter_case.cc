/*
 * Applies UpperCase byte by byte: ToUpper to a copy, EqualIgnoringCase to both texts as it
 * compares, without copying either.
 */
#include "common/letter_case.h"

namespace freshet {

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Equal sizes also keep b[i] inside b.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

}  // namespace freshet
