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

TEST(LetterCase, NamesEqualIgnoringCaseOfLettersOnly) {
  EXPECT_TRUE(EqualIgnoringCase("NEWFILES.BBS", "newfiles.bbs"));
  EXPECT_TRUE(EqualIgnoringCase("NewFiles.Bbs", "nEWfILES.bBS"));
  EXPECT_TRUE(EqualIgnoringCase("", ""));
  EXPECT_FALSE(EqualIgnoringCase("NEWFILES.BBS", "NEWFILES.BB"));
  EXPECT_FALSE(EqualIgnoringCase("A-1", "A_1"));
  // Only a to z have capitals: "@" (40h) is not "`" (60h), "[" not "{".
  EXPECT_FALSE(EqualIgnoringCase("@", "`"));
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));
  // Letters beyond a to z (here in UTF-8) match only themselves.
  EXPECT_FALSE(EqualIgnoringCase("CAF\xc3\x89", "caf\xc3\xa9"));
  EXPECT_TRUE(EqualIgnoringCase("CAF\xc3\x89", "caf\xc3\x89"));
}

}  // namespace
}  // namespace freshet
