// The page buffer: the head of a bulletin, and a RIP header, are set line
// by line into numbered lines, then written in order. A line left empty is
// never written, so the head can leave out its frame when the board has no
// name just by not setting those lines.
#ifndef FRESHET_LISTING_PAGE_BUFFER_H_
#define FRESHET_LISTING_PAGE_BUFFER_H_

#include <array>
#include <string>

#include "common/status.h"
#include "dos/text_files.h"

namespace freshet {

// Lines 1 to 100; line 0 is unused.
constexpr int kPageLines = 100;

struct PageBuffer {
  std::array<std::string, kPageLines + 1> lines;
  int current_line = 1;
};

// Writes every line of the page buffer that is not empty, empties them and
// starts again at line 1. The lines are emptied even when a write fails.
Status FlushPage(PageBuffer& page, TextOutput& output);

}  // namespace freshet

#endif  // FRESHET_LISTING_PAGE_BUFFER_H_
