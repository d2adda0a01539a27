// The value of an "EXCLUDE=" line of the configuration file: a list of file
// areas and ranges of areas to leave out of the bulletins, such as
// 3,10-12,200.
#ifndef FRESHET_RUN_EXCLUDE_LIST_H_
#define FRESHET_RUN_EXCLUDE_LIST_H_

#include <string>
#include <string_view>

#include "common/run_state.h"

namespace freshet {

// Marks the areas that the value names (byte n of `areas` becomes 255).
// Blanks are removed first. Elements are separated by ","; "S-E" marks S to
// E (nothing when S > E). A number before a separator has at most three
// characters; a last single number is read from its first four characters
// and rounded, half to even. False on a format error: two dashes without a
// comma between them, a separator too far in, an element that begins with a
// dash, or an area outside 1 to 32,760 (an empty element reads as area 0).
// Areas marked before the error may stay marked; *why (when given) says what
// the error is, as the rule it breaks.
bool ParseExcludeList(std::string_view value, ExcludedAreas& areas, std::string* why = nullptr);

}  // namespace freshet

#endif  // FRESHET_RUN_EXCLUDE_LIST_H_
