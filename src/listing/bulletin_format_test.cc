#include "listing/bulletin_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace freshet {
namespace {

TEST(BulletinFormat, TheBoardsCodes) {
  EXPECT_EQ(kBulletinLineEnd, "\r\n");
  EXPECT_EQ(kClearScreenLine, "@CLS@");
  EXPECT_EQ(kPauseLine, "@PAUSE@");
  EXPECT_EQ(ColourCode(0x07), "@07@");
  EXPECT_EQ(ColourCode(0x1F), "@1F@");
  EXPECT_EQ(ColourCode(0xE0), "@E0@");
}

// Every attribute's code reads back as that attribute.
TEST(BulletinFormat, EveryColourCodeReadsBack) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    // Appended piece by piece: g++ 12 takes a literal plus a string for an
    // overlapping copy (-Wrestrict).
    std::string text = "x";
    text += ColourCode(static_cast<uint8_t>(attribute));
    text += "y";
    EXPECT_EQ(ColourCodeAt(text, 1), std::optional<uint8_t>(attribute)) << text;
    EXPECT_EQ(ColourCodeAt(text, 0), std::nullopt) << text;
  }
}

struct CodeCase {
  const char* text;
  size_t pos;
  std::optional<uint8_t> attribute;
};

TEST(BulletinFormat, ColourCodeAt) {
  const CodeCase cases[] = {
      {"@1f@", 0, 0x1F},           // small digits too
      {"@aB@", 0, 0xAB},           //
      {"@0G@", 0, std::nullopt},   // not a digit
      {"@ 1@", 0, std::nullopt},   //
      {"@123@", 0, std::nullopt},  // three digits
      {"@0E", 0, std::nullopt},    // cut off
      {"x@0E@", 1, 0x0E},          //
      {"x@0E@", 2, std::nullopt},  //
      {"@0E@", 4, std::nullopt},   // at the end
      {"@0E@", 5, std::nullopt},   // past it
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(ColourCodeAt(c.text, c.pos), c.attribute) << c.text << " at " << c.pos;
  }
}

}  // namespace
}  // namespace freshet
