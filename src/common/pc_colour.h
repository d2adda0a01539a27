// The PC's text colours as ANSI/VT colours (SGR parameters).
//
// The PC numbers its eight base colours with blue in bit 0, green in bit 1
// and red in bit 2; ANSI numbers them with red in bit 0, green in bit 1 and
// blue in bit 2. Bit 3 of a PC colour (8-15) makes it bright.
#ifndef FRESHET_COMMON_PC_COLOUR_H_
#define FRESHET_COMMON_PC_COLOUR_H_

#include <cstdint>
#include <string>

namespace freshet {

// PC colour number (0-7) to ANSI colour number (0-7).
inline constexpr int kPcToAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameter of ANSI colour 0; add the ANSI colour number.
inline constexpr int kAnsiForeground = 30;
inline constexpr int kAnsiBrightForeground = 90;
inline constexpr int kAnsiBackground = 40;
inline constexpr int kAnsiBrightBackground = 100;

inline constexpr uint8_t kPcBrightBit = 0x08;

// The SGR parameter that selects PC colour 0-15 as the text colour: 30-37
// for 0-7, 90-97 for the bright colours 8-15 ("\x1b[93m" for yellow, 14).
constexpr int AnsiForegroundCode(int pc_colour) {
  int base = (pc_colour & kPcBrightBit) != 0 ? kAnsiBrightForeground : kAnsiForeground;
  return base + kPcToAnsiColour[pc_colour & 0x07];
}

// The SGR parameter that selects PC colour 0-15 as the background: 40-47,
// or 100-107 for the bright colours.
constexpr int AnsiBackgroundCode(int pc_colour) {
  int base = (pc_colour & kPcBrightBit) != 0 ? kAnsiBrightBackground : kAnsiBackground;
  return base + kPcToAnsiColour[pc_colour & 0x07];
}

// A PC colour pair as the PC's monochrome screen shows it, as SGR parameters
// to follow a "0": ";1" (bold) for a bright text colour, ";7" (reverse) for a
// light grey background, nothing for anything else.
inline std::string MonochromeParameters(int pc_foreground, int pc_background) {
  constexpr int kLightGrey = 7;
  std::string parameters;
  if ((pc_foreground & kPcBrightBit) != 0) parameters += ";1";
  if ((pc_background & 0x07) == kLightGrey) parameters += ";7";
  return parameters;
}

}  // namespace freshet

#endif  // FRESHET_COMMON_PC_COLOUR_H_
