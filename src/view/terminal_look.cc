/*
 * An explicit --color answer returns straight from the switch; only auto goes on to weigh the
 * destination and TERM, and NO_COLOR last.
 */
#include "view/terminal_look.h"

#include "common/terminal_type.h"

namespace freshet {

AnsiLook ChooseAnsiLook(ViewColor color, ViewDestination destination,
                        std::optional<std::string_view> no_color,
                        std::optional<std::string_view> term) {
  switch (color) {
    case ViewColor::kNever:
      return AnsiLook::kPlain;
    case ViewColor::kAlways:
      return AnsiLook::kColour;
    case ViewColor::kAuto:
      break;
  }
  if (destination != ViewDestination::kTerminal || !TerminalTakesEscapes(term)) {
    return AnsiLook::kPlain;
  }
  // Tests presence, not content, so an empty NO_COLOR counts.
  return no_color ? AnsiLook::kMonochrome : AnsiLook::kColour;
}

}  // namespace freshet
