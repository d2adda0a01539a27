/*
 * Fills the set by position, so the codes must stay in ColourCodeSet's member order, from frame to
 * white.
 */
#include "listing/colour_codes.h"

#include "listing/bulletin_format.h"

namespace freshet {

ColourCodeSet ChooseColourCodes(bool coloured) {
  ColourCodeSet codes;
  if (coloured) {
    codes = {ColourCode(0x07), ColourCode(0x1F), ColourCode(0x0E), ColourCode(0x0C),
             ColourCode(0x0A), ColourCode(0x0B), ColourCode(0x0F)};
  }
  return codes;
}

}  // namespace freshet
