#include "common/pc_colour.h"

#include <gtest/gtest.h>

namespace freshet {
namespace {

// The table swaps the PC's blue and red bits into ANSI's order.
TEST(PcColour, TableSwapsBlueAndRedBits) {
  for (int pc = 0; pc < 8; ++pc) {
    int blue = pc & 1, green = (pc >> 1) & 1, red = (pc >> 2) & 1;
    EXPECT_EQ(kPcToAnsiColour[pc], red | green << 1 | blue << 2) << "PC colour " << pc;
  }
}

struct CodeCase {
  int pc_colour;
  int foreground;
  int background;
};

TEST(PcColour, NamedColoursGiveTheirSgrParameters) {
  const CodeCase cases[] = {
      {0, 30, 40},    // black
      {1, 34, 44},    // blue
      {4, 31, 41},    // red
      {6, 33, 43},    // brown
      {7, 37, 47},    // light grey
      {8, 90, 100},   // dark grey
      {9, 94, 104},   // light blue
      {12, 91, 101},  // light red
      {14, 93, 103},  // yellow
      {15, 97, 107},  // white
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(AnsiForegroundCode(c.pc_colour), c.foreground) << "PC colour " << c.pc_colour;
    EXPECT_EQ(AnsiBackgroundCode(c.pc_colour), c.background) << "PC colour " << c.pc_colour;
  }
}

}  // namespace
}  // namespace freshet
