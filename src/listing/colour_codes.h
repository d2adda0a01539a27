// The colour codes of a bulletin: a coloured bulletin (".BBS" or ".RIP")
// marks each part of its lines with the board's colour codes, a plain one
// with none.
#ifndef FRESHET_LISTING_COLOUR_CODES_H_
#define FRESHET_LISTING_COLOUR_CODES_H_

#include <string>

namespace freshet {

// The seven codes of a bulletin; all empty in a plain-text bulletin.
struct ColourCodeSet {
  std::string frame;   // "@07@" light grey on black: around the frame lines
  std::string title;   // "@1F@" bright white on blue: the frame itself
  std::string yellow;  // "@0E@" the header, a file name, a description
  std::string red;     // "@0C@" the underline and the bars
  std::string green;   // "@0A@" the size
  std::string cyan;    // "@0B@" the date
  std::string white;   // "@0F@" the download count
};

// The board's codes for a coloured bulletin (an output spec that holds ".BBS"
// or ".RIP" anywhere: OutputSpec::colour_codes), none for a plain one.
ColourCodeSet ChooseColourCodes(bool coloured);

}  // namespace freshet

#endif  // FRESHET_LISTING_COLOUR_CODES_H_
