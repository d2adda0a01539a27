// How freshet-view draws a bulletin as terminal text: from --color, where
// the text goes and what the environment says about the terminal, as the
// main program decides it for its screen: NO_COLOR (set to anything, even
// empty) asks for no colours; TERM unset, empty or "dumb" names a terminal
// that takes no escape sequences at all.
#ifndef FRESHET_VIEW_TERMINAL_LOOK_H_
#define FRESHET_VIEW_TERMINAL_LOOK_H_

#include <optional>
#include <string_view>

#include "view/ansi_render.h"
#include "view/view_options.h"

namespace freshet {

enum class ViewDestination {
  kTerminal,        // standard output is a terminal
  kStandardOutput,  // standard output is a pipe or a file
  kOutputFile,      // --output FILE
};

// The look of the terminal text:
//   --color=never:   kPlain, wherever it goes.
//   --color=always:  kColour, wherever it goes: the command line asks for
//                    colours, which neither NO_COLOR nor TERM takes back.
//   --color=auto:    on a terminal whose TERM takes escape sequences,
//                    kMonochrome with NO_COLOR, otherwise kColour; on any
//                    other terminal, into a pipe or a file on standard
//                    output, and into --output FILE, kPlain. So a file or a
//                    pipe gets the same text from cron as from a shell.
// no_color and term are the variables' values, nothing when unset.
AnsiLook ChooseAnsiLook(ViewColor color, ViewDestination destination,
                        std::optional<std::string_view> no_color,
                        std::optional<std::string_view> term);

}  // namespace freshet

#endif  // FRESHET_VIEW_TERMINAL_LOOK_H_
