/*
 * Writes the set lines in order until one fails; the loop then runs on just to clear the rest.
 */
#include "listing/page_buffer.h"

namespace freshet {

Status FlushPage(PageBuffer& page, TextOutput& output) {
  Status status = Status::Ok();
  for (int i = 1; i <= kPageLines; ++i) {
    if (status.ok() && !page.lines[i].empty()) status = output.WriteLine(page.lines[i]);
    page.lines[i].clear();
  }
  page.current_line = 1;
  return status;
}

}  // namespace freshet
