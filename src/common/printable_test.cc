#include "common/printable.h"

#include <gtest/gtest.h>

namespace freshet {
namespace {

// What standard error shows of bytes that could drive a terminal, written
// out by hand.
TEST(Printable, ShowsEveryByteOutsidePrintableAsciiAsItsCode) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "C:\\WILDCAT\\ALLFILES.DAT ~!", "C:\\WILDCAT\\ALLFILES.DAT ~!"},
      {"escape", "a\x1b[2Jb", "a\\x1B[2Jb"},
      {"line ends and a tab", "a\r\n\tb", "a\\x0D\\x0A\\x09b"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"DEL", "\x7F", "\\x7F"},
      {"C1 control CSI",
       "\x9B"
       "2J",
       "\\x9B2J"},
      {"CSI in UTF-8",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"right-to-left override",
       "\xE2\x80\xAE"
       "txt.exe",
       "\\xE2\\x80\\xAEtxt.exe"},
      {"byte-order mark", "\xEF\xBB\xBFOUTFILE=", "\\xEF\\xBB\\xBFOUTFILE="},
      {"code page 437 frame", "\xC9\xCD\xBB", "\\xC9\\xCD\\xBB"},
      {"highest byte", "\xFF", "\\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.name;
}

// Every byte, against the rule read another way: a printable byte stands
// for itself, every other one is four printable characters that name it.
TEST(Printable, EveryByteIsItselfOrItsFourCharacterCode) {
  for (int b = 0; b < 256; ++b) {
    const std::string shown = Printable(std::string(1, static_cast<char>(b)));
    if (b >= ' ' && b <= '~') {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(b))) << b;
      continue;
    }
    ASSERT_EQ(shown.size(), 4u) << b;
    EXPECT_EQ(shown.substr(0, 2), "\\x") << b;
    EXPECT_EQ(std::stoi(shown.substr(2), nullptr, 16), b) << shown;
    EXPECT_EQ(shown.find_first_of("abcdef"), std::string::npos) << shown;
  }
}

TEST(Echo, CutsALongValueAtItsLimit) {
  EXPECT_EQ(Echo(""), "");
  EXPECT_EQ(Echo(std::string(80, 'x')), std::string(80, 'x'));
  EXPECT_EQ(Echo(std::string(81, 'x')), std::string(80, 'x') + "...");
  EXPECT_EQ(Echo(std::string(65536, 'x')), std::string(80, 'x') + "...");
  EXPECT_EQ(Echo("abcdef", 3), "abc...");
  EXPECT_EQ(Echo(std::string(5000, '/'), kLongestHostPath).size(), 4096u + 3);
}

}  // namespace
}  // namespace freshet
