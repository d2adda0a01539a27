#include "common/letter_case.h"

#include <gtest/gtest.h>

#include <string>

namespace freshet {
namespace {

TEST(LetterCase, OnlyTheLettersAToZChange) {
  EXPECT_EQ(ToUpper("outfile=c:\\bbs\\x.bbs /cls"), "OUTFILE=C:\\BBS\\X.BBS /CLS");
  // Code page 437 letters (a-umlaut 84h) and punctuation stay as they are.
  EXPECT_EQ(ToUpper(std::string("\x84{z}`@[a]", 9)), std::string("\x84{Z}`@[A]", 9));
}

}  // namespace
}  // namespace freshet
