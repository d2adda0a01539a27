/*
 * Decides the look in two steps: the destination settles some cases outright, and those that leave
 * the switch depend on NO_COLOR.
 */
#include "view/terminal_look.h"

#include "common/terminal_type.h"

namespace freshet {

AnsiLook ChooseAnsiLook(ViewDestination destination, std::optional<std::string_view> no_color,
                        std::optional<std::string_view> term) {
  switch (destination) {
    case ViewDestination::kTerminal:
      if (!TerminalTakesEscapes(term)) return AnsiLook::kPlain;
      break;
    case ViewDestination::kStandardOutput:
      break;
    case ViewDestination::kOutputFile:
      return AnsiLook::kColour;
  }
  // Tests presence, not content, so an empty value gives kMonochrome.
  return no_color ? AnsiLook::kMonochrome : AnsiLook::kColour;
}

}  // namespace freshet
