// How freshet-view draws a bulletin on standard output, from what the
// environment says about the terminal, as the main program decides it for
// its screen: NO_COLOR (set to anything, even empty) asks for no colours;
// TERM unset, empty or "dumb" names a terminal that takes no escape
// sequences at all.
#ifndef FRESHET_VIEW_TERMINAL_LOOK_H_
#define FRESHET_VIEW_TERMINAL_LOOK_H_

#include <optional>
#include <string_view>

#include "view/ansi_render.h"

namespace freshet {

enum class ViewDestination {
  kTerminal,        // standard output is a terminal
  kStandardOutput,  // standard output is a pipe or a file
  kOutputFile,      // --output FILE
};

// The look of the ANSI text:
//   a terminal:         TERM unset, empty or "dumb" gives kPlain; otherwise
//                       NO_COLOR gives kMonochrome; otherwise kColour.
//   a pipe or a file
//   on standard output: NO_COLOR gives kMonochrome, otherwise kColour; TERM
//                       describes the terminal, not the pipe, and is not
//                       looked at.
//   --output FILE:      always kColour: the file is made to be shown later,
//                       and one command makes the same file from cron as
//                       from a shell.
// no_color and term are the variables' values, nothing when unset.
AnsiLook ChooseAnsiLook(ViewDestination destination, std::optional<std::string_view> no_color,
                        std::optional<std::string_view> term);

}  // namespace freshet

#endif  // FRESHET_VIEW_TERMINAL_LOOK_H_
