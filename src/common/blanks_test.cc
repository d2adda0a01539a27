/*
 * Checks that trimming takes only spaces, and only from the ends: tabs, zero bytes and the spaces
 * between words stay.
 */
#include "common/blanks.h"

#include <gtest/gtest.h>

#include <string>

namespace freshet {
namespace {

TEST(Blanks, OnlyTheBlankIsTrimmed) {
  EXPECT_EQ(TrimBlanks("  C:\\X.BBS  /PAUSE  "), "C:\\X.BBS  /PAUSE");
  EXPECT_EQ(TrimLeadingBlanks("  A B  "), "A B  ");
  EXPECT_EQ(TrimTrailingBlanks("  A B  "), "  A B");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimLeadingBlanks(""), "");
  EXPECT_EQ(TrimTrailingBlanks(" "), "");
  EXPECT_EQ(TrimBlanks("\tA\t"), "\tA\t");
  // The explicit length 3 keeps the zero byte in the input.
  EXPECT_EQ(TrimBlanks(std::string(" \0 ", 3)), std::string("\0", 1));
}

}  // namespace
}  // namespace freshet
