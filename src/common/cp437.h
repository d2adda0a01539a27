// The PC character set (code page 437) and its Unicode glyphs.
//
// Every one of the 256 bytes has a glyph of its own, as the PC's text screen
// shows it: the bytes 01h-1Fh are the smileys, card suits and arrows, not
// control codes, and 00h shows as a blank. Nothing built on this table can
// send a control byte to a terminal.
#ifndef FRESHET_COMMON_CP437_H_
#define FRESHET_COMMON_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace freshet {

// The double-line frame characters, on the screen and in the bulletins.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';
constexpr char kLeftTee = '\xCC';
constexpr char kRightTee = '\xB9';

// The Unicode code point shown for byte b.
char32_t Cp437Glyph(uint8_t b);

// The glyphs of every byte of text, in UTF-8.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace freshet

#endif  // FRESHET_COMMON_CP437_H_
