/*
 * Copies the board's RIP header through the page buffer, flushing whenever it is full, and tells a
 * missing header apart from a failed read.
 */
#include "listing/rip_header.h"

namespace freshet {

Status WriteRipPreamble(DosServices& dos, const std::string& rip_header_name, PageBuffer& page,
                        TextOutput& output, std::string* missing) {
  missing->clear();
  std::string pattern = rip_header_name + '\0';
  int16_t count = 0;
  dos.CountMatches(pattern, count);
  if (count != 1) {
    const std::string where = CurrentDirectoryShown(dos.machine());
    *missing = count == 0 ? "no " + rip_header_name + " was found in the current directory " + where
                          : std::to_string(count) + " entries of the current directory " + where +
                                " are named " + rip_header_name +
                                " without regard to case, so none is taken";
    // A missing or ambiguous header is no error: the bulletin goes on without one and only
    // *missing tells the caller.
    return Status::Ok();
  }
  TextInput header(dos.machine());
  Status status = header.Open(rip_header_name, "RIP header");
  if (!status.ok()) return status;
  std::string line;
  for (;;) {
    bool got = false;
    status = header.ReadLine(&line, &got);
    if (!status.ok()) return status;
    if (!got) break;
    // A header longer than the page buffer is copied whole.
    if (page.current_line > kPageLines) {
      status = FlushPage(page, output);
      if (!status.ok()) return status;
    }
    page.lines[page.current_line] = line;
    ++page.current_line;
  }
  header.Close();
  // Also brings the buffer back to empty lines, which the head needs, as it sets its lines by
  // fixed number.
  return FlushPage(page, output);
}

}  // namespace freshet
