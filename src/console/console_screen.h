// The PC text screen: 80 columns, a double-line frame, centred messages in
// fixed rows, colours that adapt to colour and monochrome screens, tones and
// a timed wait that a key cuts short.
//
// Every operation writes into a screen of cells (a code page 437 byte and a
// colour each). When standard output is a terminal that can show the screen
// (TERM set and not "dumb", at least 80 columns and 25 rows) the cells are
// drawn as they change, with ANSI/VT sequences and the glyphs in UTF-8;
// otherwise the final screen is printed as text when the program ends. Keys
// are read from standard input when it is a terminal, either way. No byte of a text
// ever reaches the terminal raw: a cell is always drawn as its glyph.
#ifndef FRESHET_CONSOLE_CONSOLE_SCREEN_H_
#define FRESHET_CONSOLE_CONSOLE_SCREEN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace freshet {

constexpr int kScreenColumns = 80;
// Rows shown when standard output is not a terminal.
constexpr int kDumpRows = 25;
// What every user of the probe's rows takes when it reports fewer than 2.
constexpr int kFallbackRows = 24;

// Adapter flags of the video probe that the program looks at.
constexpr int16_t kColourStartupMode = 128;

struct VideoProbe {
  int16_t mode = 3;
  int16_t columns = kScreenColumns;
  int16_t rows = kDumpRows;
  int16_t memory_kb = 256;
  int16_t flags = kColourStartupMode;
};

struct Banner {
  std::string title;
  std::string credit1;
  std::string credit2;
};

struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // 0-15, 16 added for blinking
  uint8_t bg = 0;  // 0-7
  bool operator==(const ScreenCell&) const = default;
};

class ConsoleScreen {
 public:
  // shown false: the screen is kept but never written to standard output,
  // neither drawn nor printed (and so there is nothing to wait for).
  // Drawn on (or printed to) the terminal; tones last by the clock; TERM
  // and NO_COLOR from the environment.
  ConsoleScreen(Terminal& terminal, Clock& clock, Environment& environment, bool shown = true);

  // Whether the screen is drawn on the terminal at the host's standard
  // output as the program goes.
  static bool CanDrawOn(Terminal& terminal, Environment& environment);

  // Starts drawing on a terminal; Finish ends it.
  void Begin();
  // Shows the final screen: on a terminal the cursor goes to the bottom row
  // and the colours are reset; otherwise the screen is printed as text. The
  // first failure to write standard output, if there was one.
  HostError Finish();

  VideoProbe ProbeVideo();
  // The probe's rows, with fewer than 2 taken as 24.
  int ScreenRows();

  // Adapts the colours to the screen and makes them current; the adapted
  // values replace the caller's.
  void SetColours(int16_t& foreground, int16_t& background);
  void SetColours(int foreground, int background);
  // Sets colours without adapting them.
  void SetColoursDirect(int foreground, int background);

  void CentreMessage(std::string& message_text);
  void TimedWait(int16_t seconds);
  void Beep(int16_t frequency);
  void DrawFrame(const Banner& banner);
  void DrawSeparator(int row);
  void BlankFrameLine(int row);
  void ClearRows(int first, int last);

  // The primitives under the operations above.
  void Locate(int row, int column);
  void Locate(int row) { Locate(row, column_); }
  // Writes text at the cursor in the current colours; past column 80 the text
  // goes on at the start of the next row, and past the text area's last row
  // the text area scrolls up.
  void Print(std::string_view text);
  void NewLine();
  void SetTextArea(int top, int bottom);
  void ClearTextArea();

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  const ScreenCell& cell(int row, int column) const;
  // Row 1 to rows() of the screen, each as its glyphs in UTF-8 with trailing
  // blanks removed and a line end.
  std::string Dump() const;
  int rows() const { return rows_; }

 private:
  void Put(uint8_t ch);
  // The cursor to the start of the next row; past the text area's last row
  // the text area scrolls up.
  void NextRow();
  void ScrollUp();
  void Render();
  void Write(const std::string& bytes);

  Terminal& terminal_out_;
  Clock& clock_;
  bool printed_;
  bool terminal_;
  bool colour_;
  int rows_;
  std::vector<ScreenCell> cells_;
  std::vector<ScreenCell> shown_;
  bool shown_valid_ = false;
  int row_ = 1;
  int column_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  int top_ = 1;
  int bottom_;
  HostError write_error_;
};

}  // namespace freshet

#endif  // FRESHET_CONSOLE_CONSOLE_SCREEN_H_
