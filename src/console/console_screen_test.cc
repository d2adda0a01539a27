#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/cp437.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// A terminal of a chosen size and colour, recording what is sent to it.
class TerminalHost : public TestHost {
 public:
  TerminalHost(int rows, bool colour) : rows_(rows) {
    env["TERM"] = "xterm";
    if (!colour) env["NO_COLOR"] = "";
  }
  bool OutputIsTerminal() override { return true; }
  int TerminalRows() override { return rows_; }
  int TerminalColumns() override { return 80; }
  void BeginScreen(bool) override { ++begun; }
  void EndScreen() override { ++ended; }
  int begun = 0;
  int ended = 0;

 private:
  int rows_;
};

struct ColourCase {
  const char* name;
  bool colour;
  int16_t fg, bg, want_fg, want_bg;
};

class SetColoursTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColoursTest, Adapts) {
  const ColourCase& c = GetParam();
  TerminalHost host(25, c.colour);
  ConsoleScreen screen(host, host, host);
  int16_t fg = c.fg, bg = c.bg;
  screen.SetColours(fg, bg);
  EXPECT_EQ(fg, c.want_fg);
  EXPECT_EQ(bg, c.want_bg);
  EXPECT_EQ(screen.foreground(), c.want_fg);
  EXPECT_EQ(screen.background(), c.want_bg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetColoursTest,
    ::testing::Values(
        // A colour screen: white, grey and the blank background are changed.
        ColourCase{"WhiteIsYellowOnBlue", true, 15, 0, 14, 1},
        ColourCase{"GreyIsLightCyanOnBlue", true, 7, 0, 11, 1},
        ColourCase{"LightCyanStaysAndBlackIsBlue", true, 11, 0, 11, 1},
        ColourCase{"BlinkingWhiteIsBlinkingYellow", true, 31, 0, 30, 1},
        ColourCase{"OtherColoursStay", true, 4, 3, 4, 3},
        // A monochrome screen: grey or bright white on black, or black on grey.
        ColourCase{"MonochromeBrightColourIsBrightWhite", false, 11, 0, 15, 0},
        ColourCase{"MonochromeGreyStays", false, 7, 0, 7, 0},
        ColourCase{"MonochromeGreyBackgroundGivesBlackOnGrey", false, 3, 7, 0, 7},
        ColourCase{"MonochromeBrightWhiteStays", false, 15, 0, 15, 0},
        ColourCase{"MonochromeDarkColourIsGreyOnBlack", false, 2, 5, 7, 0}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST(ConsoleScreen, ADumpIsAlwaysAColourScreenOf25Rows) {
  TestHost host;
  ConsoleScreen screen(host, host, host);
  EXPECT_EQ(screen.ProbeVideo().rows, 25);
  EXPECT_EQ(screen.ProbeVideo().flags & kColourStartupMode, kColourStartupMode);
  int16_t fg = 15, bg = 0;
  screen.SetColours(fg, bg);
  EXPECT_EQ(fg, 14);
}

TEST(ConsoleScreen, CentreMessageColumns) {
  struct Case {
    size_t length;
    int column;  // where the text starts
  } cases[] = {{76, 2}, {80, 2}, {5, 38}, {6, 37}, {0, 40}, {1, 40}};
  for (const Case& c : cases) {
    TestHost host;
    ConsoleScreen screen(host, host, host);
    screen.Locate(7, 1);
    std::string text(c.length, 'x');
    screen.CentreMessage(text);
    EXPECT_EQ(text.size(), std::min<size_t>(c.length, 76)) << c.length;
    EXPECT_EQ(screen.cursor_column(), c.column + static_cast<int>(text.size())) << c.length;
    if (!text.empty()) {
      EXPECT_EQ(screen.cell(7, c.column).ch, 'x');
      EXPECT_EQ(screen.cell(7, c.column - 1).ch, ' ');
    }
  }
}

TEST(ConsoleScreen, FrameFollowsTheRowsAndTheBanner) {
  struct Case {
    int terminal_rows;
    Banner banner;
    int bottom, separator;
  } cases[] = {
      {25, {"Title", "", ""}, 25, 3},
      {43, {"Title", "One", "Two"}, 43, 5},
      {50, {"Title", "One", ""}, 50, 4},
      // A terminal whose size is unknown cannot show the screen: it gets the
      // 25 rows of the printed screen.
      {0, {"", "", ""}, 25, 0},
  };
  for (const Case& c : cases) {
    TerminalHost host(c.terminal_rows, true);
    ConsoleScreen screen(host, host, host);
    screen.DrawFrame(c.banner);
    EXPECT_EQ(screen.cell(1, 1).ch, 0xC9);
    EXPECT_EQ(screen.cell(1, 79).ch, 0xBB);
    EXPECT_EQ(screen.cell(1, 80).ch, ' ');
    EXPECT_EQ(screen.cell(c.bottom, 1).ch, 0xC8);
    EXPECT_EQ(screen.cell(c.bottom, 79).ch, 0xBC);
    for (int row = 2; row < c.bottom; ++row) {
      uint8_t want = row == c.separator ? 0xCC : 0xBA;
      EXPECT_EQ(screen.cell(row, 1).ch, want) << row;
    }
    // 7 on 0 shows as light cyan on blue on a colour screen.
    EXPECT_EQ(screen.cell(1, 1).fg, 11);
    EXPECT_EQ(screen.cell(1, 1).bg, 1);
  }
}

TEST(ConsoleScreen, ClearRowsAndBlankFrameLine) {
  TestHost host;
  ConsoleScreen screen(host, host, host);
  screen.DrawFrame({"T", "", ""});
  screen.Locate(10, 1);
  screen.Print(std::string(79, 'x'));
  screen.ClearRows(10, 10);
  EXPECT_EQ(screen.cell(10, 1).ch, 'x');
  EXPECT_EQ(screen.cell(10, 2).ch, ' ');
  EXPECT_EQ(screen.cell(10, 78).ch, ' ');
  EXPECT_EQ(screen.cell(10, 79).ch, 'x');
  screen.BlankFrameLine(10);
  EXPECT_EQ(screen.cell(10, 1).ch, 0xBA);
  EXPECT_EQ(screen.cell(10, 79).ch, 0xBA);
  // A range that ends before it starts clears nothing.
  for (int row : {11, 12}) {
    screen.Locate(row, 1);
    screen.Print(std::string(79, 'y'));
  }
  screen.ClearRows(12, 11);
  for (int row : {11, 12}) {
    for (int column = 1; column <= 79; ++column) {
      ASSERT_EQ(screen.cell(row, column).ch, 'y') << row << ", " << column;
    }
  }
}

TEST(ConsoleScreen, TimedWaitAndBeepOnALiveScreen) {
  TestHost host;
  host.terminal = true;
  host.env["TERM"] = "xterm";
  ConsoleScreen screen(host, host, host);
  screen.Begin();
  screen.TimedWait(0);
  EXPECT_TRUE(host.waits.empty());
  screen.TimedWait(5);
  EXPECT_EQ(host.waits, std::vector<int64_t>{5000});
  int64_t before = host.clock_ms;
  host.output.clear();
  screen.Beep(660);
  // A tone lasts two ticks of the 18.2 Hz clock, 110 ms, and is no wait for
  // a key.
  EXPECT_EQ(host.clock_ms - before, 110);
  EXPECT_EQ(host.waits, std::vector<int64_t>{5000});
  EXPECT_EQ(std::count(host.output.begin(), host.output.end(), '\a'), 1);
}

// A screen printed at the end (no terminal, TERM unset or dumb, a terminal
// too small) has no one to wait for: no wait, no tone, no time passes.
TEST(ConsoleScreen, NoWaitAndNoToneWithoutALiveScreen) {
  struct Case {
    const char* name;
    bool terminal;
    const char* term;
    int columns, rows;
  };
  for (const Case& c :
       {Case{"not a terminal", false, "xterm", 80, 25}, Case{"TERM unset", true, nullptr, 80, 25},
        Case{"TERM=dumb", true, "dumb", 80, 25}, Case{"79 columns", true, "xterm", 79, 25},
        Case{"24 rows", true, "xterm", 80, 24}}) {
    SCOPED_TRACE(c.name);
    TestHost host;
    host.terminal = c.terminal;
    if (c.term != nullptr) host.env["TERM"] = c.term;
    host.terminal_columns = c.columns;
    host.terminal_rows = c.rows;
    ConsoleScreen screen(host, host, host);
    screen.Begin();
    screen.TimedWait(15);
    screen.Beep(660);
    EXPECT_TRUE(host.waits.empty());
    EXPECT_EQ(host.clock_ms, 0);
    EXPECT_EQ(host.output.find('\a'), std::string::npos);
  }
}

TEST(ConsoleScreen, DumpShowsGlyphsAndTrimsBlanks) {
  TestHost host;
  ConsoleScreen screen(host, host, host);
  screen.Locate(3, 5);
  screen.Print(std::string("\x01\x1B\x00\xDB  ", 6));
  std::string row3 = "    " + Cp437ToUtf8(std::string("\x01\x1B", 2)) + " " + Cp437ToUtf8("\xDB");
  screen.Finish();
  EXPECT_EQ(DumpRow(host.output, 3), row3);
  EXPECT_EQ(std::count(host.output.begin(), host.output.end(), '\n'), 25);
}

// Nothing that a text holds can reach the terminal as a control byte.
TEST(ConsoleScreen, TerminalGetsNoRawControlBytes) {
  for (bool colour : {true, false}) {
    TerminalHost host(25, colour);
    {
      ConsoleScreen screen(host, host, host);
      screen.Begin();
      screen.DrawFrame({"Title", "", ""});
      std::string hostile;
      for (int b = 0; b < 0x20; ++b) hostile.push_back(static_cast<char>(b));
      hostile += "\x7F\x1B[2J\x1B]0;title\x07";
      screen.Locate(12, 2);
      screen.Print(hostile);
      screen.Beep(550);
      screen.Finish();
    }
    EXPECT_EQ(host.begun, 1);
    EXPECT_EQ(host.ended, 1);
    const std::string& out = host.output;
    for (size_t i = 0; i < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c >= 0x20) continue;
      if (c == 0x1B) {
        // Only our own control sequences: ESC [ parameters final-letter.
        ASSERT_LT(i + 1, out.size());
        EXPECT_EQ(out[i + 1], '[') << i;
        size_t j = i + 2;
        while (j < out.size() &&
               ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?')) {
          ++j;
        }
        ASSERT_LT(j, out.size());
        EXPECT_TRUE(std::string("HJmhl").find(out[j]) != std::string::npos) << out.substr(i, 12);
        i = j;
        continue;
      }
      // The tone, and the closing line end.
      EXPECT_TRUE(c == 0x07 || (c == '\r' && i + 2 == out.size()) ||
                  (c == '\n' && i + 1 == out.size()))
          << "byte " << int(c) << " at " << i;
    }
    EXPECT_NE(out.find("\u263A"), std::string::npos);  // 01h as its glyph
    EXPECT_NE(out.find("\u2554"), std::string::npos);  // the frame's corner
    if (colour) {
      EXPECT_NE(out.find(";44m"), std::string::npos);  // blue background
    } else {
      EXPECT_EQ(out.find(";44m"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace freshet
