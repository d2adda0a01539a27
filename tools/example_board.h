// The worked example: a small board that shows most of the rules of the
// selection, the sort and the bulletins in ten records. Its bulletins and
// screen, as freshet makes them on 20 December 2026, are kept with the tests
// (tests/worked_example/expected), which check every byte of a run on it.
#ifndef FRESHET_TOOLS_EXAMPLE_BOARD_H_
#define FRESHET_TOOLS_EXAMPLE_BOARD_H_

#include <string>

namespace freshet {

// The example's day: 20 December 2026.
inline constexpr int kExampleYear = 2026;
inline constexpr int kExampleMonth = 12;
inline constexpr int kExampleDay = 20;

// The four files of C:\WILDCAT, byte for byte.
struct ExampleBoard {
  std::string makewild;  // MAKEWILD.DAT
  std::string allfiles;  // ALLFILES.DAT
  std::string config;    // FRESHET.CFG
  std::string rip;       // FRESHET.RIP
};

ExampleBoard MakeExampleBoard();

}  // namespace freshet

#endif  // FRESHET_TOOLS_EXAMPLE_BOARD_H_
