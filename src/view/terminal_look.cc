#include "view/terminal_look.h"

namespace freshet {
namespace {

constexpr std::string_view kDumbTerminal = "dumb";

}  // namespace

AnsiLook ChooseAnsiLook(ViewDestination destination, std::optional<std::string_view> no_color,
                        std::optional<std::string_view> term) {
  switch (destination) {
    case ViewDestination::kTerminal:
      if (!term || term->empty() || *term == kDumbTerminal) return AnsiLook::kPlain;
      break;
    case ViewDestination::kStandardOutput:
      break;
    case ViewDestination::kOutputFile:
      return AnsiLook::kColour;
  }
  return no_color ? AnsiLook::kMonochrome : AnsiLook::kColour;
}

}  // namespace freshet
