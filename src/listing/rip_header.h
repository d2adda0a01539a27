// The RIP header: a file of the board's own RIP screen commands, copied to
// the front of every ".RIP" bulletin.
#ifndef FRESHET_LISTING_RIP_HEADER_H_
#define FRESHET_LISTING_RIP_HEADER_H_

#include <string>

#include "common/status.h"
#include "dos/dos_services.h"
#include "dos/text_files.h"
#include "listing/page_buffer.h"

namespace freshet {

// Copies the RIP header file (rip_header_name, in the current directory) into
// the bulletin through the page buffer, when exactly one entry of that name
// is there. Empty lines of the header are left out; a header longer than the
// page buffer is copied whole. When the bulletin has no header, *missing
// says why ("" when it has one).
Status WriteRipPreamble(DosServices& dos, const std::string& rip_header_name, PageBuffer& page,
                        TextOutput& output, std::string* missing);

}  // namespace freshet

#endif  // FRESHET_LISTING_RIP_HEADER_H_
