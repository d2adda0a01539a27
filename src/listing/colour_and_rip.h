// What makes a bulletin coloured or a RIP screen: the board's colour codes
// ("@" + background and foreground in hex + "@") and the RIP header file
// that is copied to the front of a ".RIP" bulletin.
#ifndef FRESHET_LISTING_COLOUR_AND_RIP_H_
#define FRESHET_LISTING_COLOUR_AND_RIP_H_

#include <string>

#include "common/run_state.h"
#include "common/status.h"
#include "dos/dos_services.h"
#include "dos/text_files.h"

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

// Coloured when the whole spec text holds ".BBS" or ".RIP" anywhere.
ColourCodeSet ChooseColourCodes(const std::string& output_spec);

// Copies the RIP header file (rip_header_name, in the current directory) into
// the bulletin through the page buffer, when exactly one entry of that name
// is there. Empty lines of the header are left out. When the bulletin has no
// header, *missing says why ("" when it has one).
Status WriteRipPreamble(DosServices& dos, const std::string& rip_header_name, PageBuffer& page,
                        TextOutput& output, std::string* missing);

}  // namespace freshet

#endif  // FRESHET_LISTING_COLOUR_AND_RIP_H_
