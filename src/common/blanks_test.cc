/*
 * Checks what counts as a blank, and that the views point into the original text instead of a
 * copy.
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
  // The explicit lengths keep the zero byte in both strings; it is not a blank, so it stays when
  // the blanks around it go.
  EXPECT_EQ(TrimBlanks(std::string(" \0 ", 3)), std::string("\0", 1));
}

TEST(Blanks, TheViewsArePartsOfTheTextItself) {
  const std::string text = "  A B  ";
  const std::string_view trimmed = WithoutEndBlanks(text);
  EXPECT_EQ(trimmed, "A B");
  // Equal text would not prove this; the address does, two bytes in, past the leading blanks.
  EXPECT_EQ(trimmed.data(), text.data() + 2);
  EXPECT_EQ(WithoutLeadingBlanks(text).data(), text.data() + 2);
  EXPECT_EQ(WithoutTrailingBlanks(text), "  A B");
  EXPECT_EQ(WithoutTrailingBlanks(text).data(), text.data());
  EXPECT_TRUE(WithoutEndBlanks("   ").empty());
  EXPECT_TRUE(WithoutTrailingBlanks("").empty());
}

}  // namespace
}  // namespace freshet
