// What a bulletin is made of, as the board reads it: the listing writer
// writes these, freshet-view reads them.
//
// A bulletin is lines of text in code page 437. Inside a line, a colour code
// changes the colour of what follows: "@", the background colour and the
// foreground colour as one hexadecimal digit each, "@" ("@1F@" is bright
// white on blue). A line that is exactly "@CLS@" clears the caller's screen,
// one that is exactly "@PAUSE@" waits for the caller's key.
#ifndef FRESHET_LISTING_BULLETIN_FORMAT_H_
#define FRESHET_LISTING_BULLETIN_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/text_line.h"

namespace freshet {

// Every line ends as a DOS text line does (CR LF); a reader takes a bare LF
// as a line end too.
inline constexpr std::string_view kBulletinLineEnd = kTextLineEnd;

inline constexpr std::string_view kClearScreenLine = "@CLS@";
inline constexpr std::string_view kPauseLine = "@PAUSE@";

// A colour code: the mark, two digits, the mark.
inline constexpr char kColourCodeMark = '@';
inline constexpr size_t kColourCodeLength = 4;

// The colour code of a PC text attribute (background in the high four bits,
// foreground in the low four), with capital digits: 0x1F gives "@1F@".
inline std::string ColourCode(uint8_t attribute) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kColourCodeMark, kDigits[attribute >> 4], kDigits[attribute & 0x0F], kColourCodeMark};
}

// The attribute of the colour code that starts at text[pos], digits of
// either case; nothing when none starts there.
inline std::optional<uint8_t> ColourCodeAt(std::string_view text, size_t pos) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (pos > text.size() || text.size() - pos < kColourCodeLength) return std::nullopt;
  if (text[pos] != kColourCodeMark || text[pos + 3] != kColourCodeMark) return std::nullopt;
  int background = digit(text[pos + 1]);
  int foreground = digit(text[pos + 2]);
  if (background < 0 || foreground < 0) return std::nullopt;
  return static_cast<uint8_t>((background << 4) | foreground);
}

}  // namespace freshet

#endif  // FRESHET_LISTING_BULLETIN_FORMAT_H_
