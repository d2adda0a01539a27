/*
 * Keeps an 80-column text screen in memory and shows it either live on a terminal or once, as
 * plain text, at the end. Drawing calls change cells_ and then call Render, which compares them
 * with shown_, the copy of what the terminal already has, and sends only the differences. Begin
 * comes before the drawing and Finish after it. Screen bytes go out through Write, which remembers
 * the first failure for Finish to return. Rows and columns count from 1, while the cells lie row
 * by row from index 0.
 */
#include "console/console_screen.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/pc_colour.h"
#include "common/terminal_type.h"
#include "common/utf8.h"
#include "console/screen_plan.h"

namespace freshet {
namespace {

constexpr int kFrameWidth = 79;    // columns 1 to 79; column 80 is never written
constexpr int kFrameInside = 77;   // columns 2 to 78
constexpr int kMessageWidth = 76;  // the longest centred message
constexpr int kCentreColumn = 40;
constexpr int64_t kToneMilliseconds = 110;  // two ticks of the 18.2 Hz clock

// Starts from parameter 0, a full reset, so nothing of the previous cell's look carries over.
// Foreground 30 splits into colour 14 (30 & 15) and blinking (30 >= 16).
std::string Sgr(const ScreenCell& cell, bool colour) {
  int fg = cell.fg & 15;
  bool blink = cell.fg >= 16;
  std::string s = "\x1b[0";
  if (colour) {
    s += ';';
    s += std::to_string(AnsiForegroundCode(fg));
    // The screen's backgrounds are the eight base colours only.
    s += ';';
    s += std::to_string(AnsiBackgroundCode(cell.bg & 7));
  } else {
    s += MonochromeParameters(fg, cell.bg);
  }
  if (blink) s += ";5";
  return s + "m";
}

// The sequence that moves the cursor to row r, column c.
void AppendCursorPosition(int r, int c, std::string* out) {
  *out += "\x1b[";
  *out += std::to_string(r);
  *out += ';';
  *out += std::to_string(c);
  *out += 'H';
}

}  // namespace

bool ConsoleScreen::CanDrawOn(Terminal& terminal, Environment& environment) {
  if (!terminal.OutputIsTerminal()) return false;
  std::optional<std::string> term = environment.GetEnv("TERM");
  if (!TerminalTakesEscapes(term)) return false;
  return terminal.TerminalColumns() >= kScreenColumns && terminal.TerminalRows() >= kDumpRows;
}

ConsoleScreen::ConsoleScreen(Terminal& terminal, Clock& clock, Environment& environment, bool shown)
    : terminal_out_(terminal),
      clock_(clock),
      printed_(shown),
      terminal_(shown && CanDrawOn(terminal, environment)),
      colour_(true) {
  // NO_COLOR set, in any form, turns colour off.
  colour_ = terminal_ ? !environment.GetEnv("NO_COLOR").has_value() : true;
  // ProbeVideo reads terminal_ and colour_, so both must be settled before this call.
  int probed = ProbeVideo().rows;
  rows_ = probed < 2 ? kFallbackRows : probed;
  // The cells are allocated once, for at most 200 rows; DrawFrame later stays within that number.
  if (rows_ > 200) rows_ = 200;
  bottom_ = rows_;
  cells_.assign(static_cast<size_t>(rows_) * kScreenColumns, ScreenCell());
}

// Copies cells_ as what the cleared terminal shows, so they must still be blank here: a cell
// printed earlier would count as shown and stay undrawn until it changes.
void ConsoleScreen::Begin() {
  terminal_out_.BeginScreen(terminal_);
  if (!terminal_) return;
  Write("\x1b[0m\x1b[H\x1b[2J");
  shown_ = cells_;
  shown_valid_ = true;
}

HostError ConsoleScreen::Finish() {
  if (terminal_) {
    Render();
    // The cursor to the bottom row, the colours back, and one line end.
    std::string out;
    AppendCursorPosition(rows_, kExitColumn, &out);
    out += "\x1b[0m\r\n";
    Write(out);
  } else if (printed_) {
    Write(Dump());
  }
  terminal_out_.EndScreen();
  return write_error_;
}

void ConsoleScreen::Write(const std::string& bytes) {
  HostError err = terminal_out_.WriteOutput(bytes);
  // A later failure does not replace the first one, and later writes are still tried.
  if (write_error_.ok()) write_error_ = err;
}

// Asks the terminal for its rows on each call, so the answer can change while the program runs.
// Without a live terminal the defaults stand: 25 rows and colour.
VideoProbe ConsoleScreen::ProbeVideo() {
  VideoProbe probe;
  if (terminal_) {
    probe.rows = static_cast<int16_t>(std::min(terminal_out_.TerminalRows(), 32767));
    probe.flags = colour_ ? kColourStartupMode : 0;
    probe.mode = colour_ ? 3 : 7;
  }
  return probe;
}

int ConsoleScreen::ScreenRows() {
  int r = ProbeVideo().rows;
  return r < 2 ? kFallbackRows : r;
}

// On a colour screen 7 on 0 becomes 11 on 1, and blinking white 31 becomes blinking 30. A
// monochrome screen ends with 7 or 15 on 0, or 0 on 7; blinking is lost there, as 31 becomes 15.
void ConsoleScreen::SetColours(int16_t& foreground, int16_t& background) {
  VideoProbe probe = ProbeVideo();
  int16_t f = foreground, b = background;
  if (probe.flags & kColourStartupMode) {
    if (f == 31) f = 30;
    if (f == 15) f = 14;
    if (f == 7) f = 11;
    if (b == 0) b = 1;
  } else {
    if (f < 8) f = 7;
    if (f > 7) f = 15;
    if (b < 7) {
      b = 0;
    } else {
      b = 7;
      // A background of 7 or more overrides the foreground chosen above: 3 on 7 first gives 7,
      // then 0 on 7.
      f = 0;
    }
  }
  foreground = f;
  background = b;
  SetColoursDirect(f, b);
}

// Adapts copies, so the caller's values stay as they were.
void ConsoleScreen::SetColours(int foreground, int background) {
  int16_t f = static_cast<int16_t>(foreground), b = static_cast<int16_t>(background);
  SetColours(f, b);
}

void ConsoleScreen::SetColoursDirect(int foreground, int background) {
  // Five bits keep the blink bit (16) beside the colour, and the result fits the byte in a cell.
  fg_ = foreground & 31;
  bg_ = background & 7;
}

// Centres on the cursor's row, so the caller locates the row first; a text over 76 characters is
// cut in the caller's own string. Five characters start at 40 - 2 = 38, and 76 start at 40 - 38 =
// 2 and end at 77, inside the frame's sides.
void ConsoleScreen::CentreMessage(std::string& message_text) {
  if (message_text.size() > kMessageWidth) message_text.resize(kMessageWidth);
  int column = kCentreColumn - static_cast<int>(message_text.size() / 2);
  Locate(row_, column);
  Print(message_text);
}

// A wait, and a tone, are for a person who reads the screen as it is drawn:
// a screen printed only at the end would merely be printed later.
void ConsoleScreen::TimedWait(int16_t seconds) {
  int steps = seconds * 10;
  if (steps < 1 || !terminal_) return;
  Render();
  terminal_out_.WaitForKey(static_cast<int64_t>(seconds) * 1000);
}

void ConsoleScreen::Beep(int16_t /*frequency*/) {
  if (!terminal_) return;
  Render();
  Write("\a");
  // Holds the program for the length of the tone, so that a second Beep does not follow at once.
  clock_.SleepMilliseconds(kToneMilliseconds);
}

void ConsoleScreen::DrawFrame(const Banner& banner) {
  SetColours(7, 0);
  // The terminal may have grown since the cells were allocated; the smaller number keeps every row
  // inside cells_.
  rows_ = std::min(ScreenRows(), static_cast<int>(cells_.size() / kScreenColumns));
  SetTextArea(1, rows_);
  ClearTextArea();
  Locate(1, 1);
  Print(std::string(1, kTopLeft) + std::string(kFrameInside, kHorizontal) + kTopRight);
  Locate(rows_, 1);
  // The 79 characters leave the cursor in column 80. Filling column 80 as well would move on to
  // the next row and, on this last one, scroll the frame up.
  Print(std::string(1, kBottomLeft) + std::string(kFrameInside, kHorizontal) + kBottomRight);
  for (int r = 2; r <= rows_ - 1; ++r) {
    Locate(r, 1);
    Print(std::string(1, kVertical));
    Locate(r, kFrameWidth);
    Print(std::string(1, kVertical));
  }
  // Ends as the row below the last banner line that has text: 3 for a title alone, 5 whenever
  // credit2 is set, 0 for no separator.
  int separator = 0;
  std::string text;
  if (!banner.title.empty()) {
    Locate(2, 1);
    text = banner.title;
    CentreMessage(text);
    separator = 3;
  }
  if (!banner.credit1.empty()) {
    Locate(3, 1);
    text = banner.credit1;
    CentreMessage(text);
    separator = 4;
  }
  if (!banner.credit2.empty()) {
    Locate(4, 1);
    text = banner.credit2;
    CentreMessage(text);
    separator = 5;
  }
  if (separator != 0) DrawSeparator(separator);
  Render();
}

void ConsoleScreen::DrawSeparator(int row) {
  Locate(row, 1);
  Print(std::string(1, kLeftTee) + std::string(kFrameInside, kHorizontal) + kRightTee);
  Render();
}

void ConsoleScreen::BlankFrameLine(int row) {
  Locate(row, 1);
  Print(std::string(1, kVertical) + std::string(kFrameInside, ' ') + kVertical);
  Render();
}

// Leaves the frame's sides in columns 1 and 79 alone, unlike BlankFrameLine, which draws them
// again. The blanks take the current colours.
void ConsoleScreen::ClearRows(int first, int last) {
  for (int r = first; r <= last; ++r) {
    Locate(r, 2);
    Print(std::string(kFrameInside, ' '));
  }
  Render();
}

void ConsoleScreen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kScreenColumns);
}

void ConsoleScreen::NextRow() {
  column_ = 1;
  // A cursor at or below the area's last row scrolls the area and keeps its row.
  if (row_ >= bottom_) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void ConsoleScreen::Put(uint8_t ch) {
  // Column 81 marks a full row; the move to the next one waits until another character needs it or
  // Print ends.
  if (column_ > kScreenColumns) NextRow();
  ScreenCell& c = cells_[static_cast<size_t>(row_ - 1) * kScreenColumns + (column_ - 1)];
  c.ch = ch;
  c.fg = static_cast<uint8_t>(fg_);
  c.bg = static_cast<uint8_t>(bg_);
  ++column_;
}

void ConsoleScreen::Print(std::string_view text) {
  for (char ch : text) Put(static_cast<uint8_t>(ch));
  // A write that ends past the last column leaves the cursor at the start of
  // the next row.
  if (column_ > kScreenColumns) NextRow();
  Render();
}

void ConsoleScreen::NewLine() {
  NextRow();
  Render();
}

void ConsoleScreen::ScrollUp() {
  // Going downwards, each row is read before it is overwritten. Counted from 0, r is the row below
  // row r: with r = 1, row 2 is copied to row 1.
  for (int r = top_; r < bottom_; ++r) {
    std::copy_n(cells_.begin() + static_cast<long>(r) * kScreenColumns, kScreenColumns,
                cells_.begin() + static_cast<long>(r - 1) * kScreenColumns);
  }
  ScreenCell blank;
  blank.fg = static_cast<uint8_t>(fg_);
  blank.bg = static_cast<uint8_t>(bg_);
  std::fill_n(cells_.begin() + static_cast<long>(bottom_ - 1) * kScreenColumns, kScreenColumns,
              blank);
}

void ConsoleScreen::SetTextArea(int top, int bottom) {
  top_ = std::clamp(top, 1, rows_);
  // Clamping against top_ keeps at least one row in the area, even when bottom is less than top.
  bottom_ = std::clamp(bottom, top_, rows_);
}

void ConsoleScreen::ClearTextArea() {
  ScreenCell blank;
  blank.fg = static_cast<uint8_t>(fg_);
  blank.bg = static_cast<uint8_t>(bg_);
  for (int r = top_; r <= bottom_; ++r) {
    std::fill_n(cells_.begin() + static_cast<long>(r - 1) * kScreenColumns, kScreenColumns, blank);
  }
  row_ = top_;
  column_ = 1;
  Render();
}

const ScreenCell& ConsoleScreen::cell(int row, int column) const {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, kScreenColumns);
  return cells_[static_cast<size_t>(row - 1) * kScreenColumns + (column - 1)];
}

std::string ConsoleScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    std::string line;
    for (int c = 1; c <= kScreenColumns; ++c) {
      AppendUtf8(Cp437Glyph(cell(r, c).ch), &line);
    }
    // A row of blanks alone finds nothing and becomes an empty line, so the dump keeps its row
    // count.
    size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
    out += line;
    out += '\n';
  }
  return out;
}

// Sends nothing before Begin or without a live terminal.
void ConsoleScreen::Render() {
  if (!terminal_ || !shown_valid_) return;
  std::string out;
  std::string last_sgr;
  int at_row = -1, at_column = -1;
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      size_t i = static_cast<size_t>(r - 1) * kScreenColumns + (c - 1);
      if (cells_[i] == shown_[i]) continue;
      // A run of changed neighbours needs one cursor move, as each glyph advances the cursor.
      // After column 80 the expected column is 81, which no cell has, so a new row gets its own
      // move.
      if (r != at_row || c != at_column) {
        AppendCursorPosition(r, c, &out);
      }
      std::string sgr = Sgr(cells_[i], colour_);
      // last_sgr starts empty on each call, so the first changed cell states its colours in full.
      if (sgr != last_sgr) {
        out += sgr;
        last_sgr = sgr;
      }
      AppendUtf8(Cp437Glyph(cells_[i].ch), &out);
      shown_[i] = cells_[i];
      at_row = r;
      at_column = c + 1;
    }
  }
  int column = std::min(column_, kScreenColumns);
  AppendCursorPosition(row_, column, &out);
  Write(out);
}

}  // namespace freshet
