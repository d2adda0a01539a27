// What the terminal's type (TERM) says about escape sequences.
#ifndef FRESHET_COMMON_TERMINAL_TYPE_H_
#define FRESHET_COMMON_TERMINAL_TYPE_H_

#include <optional>
#include <string_view>

namespace freshet {

// Whether a terminal of type `term` takes escape sequences: TERM set, not
// empty and not "dumb".
inline bool TerminalTakesEscapes(std::optional<std::string_view> term) {
  return term && !term->empty() && *term != "dumb";
}

}  // namespace freshet

#endif  // FRESHET_COMMON_TERMINAL_TYPE_H_
