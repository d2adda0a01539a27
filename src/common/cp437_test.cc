// The glyph table held against references from outside it: the C library's
// own code page 437 (iconv) for the printable bytes, and the PC's glyph chart,
// written out here by hand, for the bytes that iconv takes as control codes.
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/test_host.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

std::string Hex(int b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

// 20h-7Eh and 80h-FFh: what `iconv -f CP437 -t UTF-8` makes of each byte.
TEST(Cp437Table, PrintableBytesAreWhatIconvMakesOfThem) {
  const std::string iconv = FindProgram("iconv");
  if (iconv.empty()) GTEST_SKIP() << "iconv is not installed (Debian: libc-bin)";
  std::vector<int> bytes;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b != 0x7F) bytes.push_back(b);
  }
  // One byte a line; a line feed is a line feed to iconv too.
  std::string input;
  for (int b : bytes) {
    input += static_cast<char>(b);
    input += '\n';
  }
  TempDir dir;
  ProcessSpec spec;
  spec.binary = iconv;
  spec.args = {"-f", "CP437", "-t", "UTF-8", dir.Write("bytes", input)};
  spec.cwd = dir.path();
  spec.fake_date = "";
  const ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited && run.status == 0) << "iconv: " << run.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "iconv's output ends without a line feed";
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), bytes.size());
  std::string text, glyphs;
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(bytes[i]))), lines[i])
        << "byte " << Hex(bytes[i]);
    text += static_cast<char>(bytes[i]);
    glyphs += lines[i];
  }
  // And all of them as one text.
  EXPECT_EQ(Cp437ToUtf8(text), glyphs);
}

// 00h-1Fh and 7Fh, as the PC's character generator draws them.
struct GlyphCase {
  int byte;
  const char* glyph;  // in UTF-8
  const char* name;
};

constexpr GlyphCase kControlGlyphs[] = {
    {0x00, " ", "blank"},
    {0x01, "☺", "white smiling face"},
    {0x02, "☻", "black smiling face"},
    {0x03, "♥", "heart"},
    {0x04, "♦", "diamond"},
    {0x05, "♣", "club"},
    {0x06, "♠", "spade"},
    {0x07, "•", "bullet"},
    {0x08, "◘", "inverse bullet"},
    {0x09, "○", "white circle"},
    {0x0A, "◙", "inverse white circle"},
    {0x0B, "♂", "male sign"},
    {0x0C, "♀", "female sign"},
    {0x0D, "♪", "eighth note"},
    {0x0E, "♫", "beamed eighth notes"},
    {0x0F, "☼", "sun with rays"},
    {0x10, "►", "right-pointing pointer"},
    {0x11, "◄", "left-pointing pointer"},
    {0x12, "↕", "up down arrow"},
    {0x13, "‼", "double exclamation mark"},
    {0x14, "¶", "pilcrow"},
    {0x15, "§", "section sign"},
    {0x16, "▬", "black rectangle"},
    {0x17, "↨", "up down arrow with base"},
    {0x18, "↑", "up arrow"},
    {0x19, "↓", "down arrow"},
    {0x1A, "→", "right arrow"},
    {0x1B, "←", "left arrow"},
    {0x1C, "∟", "right angle"},
    {0x1D, "↔", "left right arrow"},
    {0x1E, "▲", "up-pointing triangle"},
    {0x1F, "▼", "down-pointing triangle"},
    {0x7F, "⌂", "house"},
};

TEST(Cp437Table, ControlBytesAreThePcsGlyphs) {
  for (const GlyphCase& c : kControlGlyphs) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.glyph)
        << "byte " << Hex(c.byte) << ", the " << c.name;
  }
}

}  // namespace
}  // namespace freshet
