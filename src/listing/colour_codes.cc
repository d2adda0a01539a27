/*
 * Builds the seven codes from colour bytes when the spec text, options included, holds one of two
 * upper-case endings; otherwise they stay empty.
 */
#include "listing/colour_codes.h"

#include "listing/bulletin_format.h"

namespace freshet {

ColourCodeSet ChooseColourCodes(const std::string& output_spec) {
  ColourCodeSet codes;
  if (output_spec.find(".BBS") != std::string::npos ||
      output_spec.find(".RIP") != std::string::npos) {
    codes = {ColourCode(0x07), ColourCode(0x1F), ColourCode(0x0E), ColourCode(0x0C),
             ColourCode(0x0A), ColourCode(0x0B), ColourCode(0x0F)};
  }
  return codes;
}

}  // namespace freshet
