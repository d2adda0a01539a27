/*
 * Turns a spec text into a bulletin's colour codes and copies the RIP header file, line by line,
 * through the shared page buffer to the output.
 */
#include "listing/colour_and_rip.h"

#include "listing/listing_writer.h"

namespace freshet {

ColourCodeSet ChooseColourCodes(const std::string& output_spec) {
  ColourCodeSet codes;
  if (output_spec.find(".BBS") != std::string::npos ||
      output_spec.find(".RIP") != std::string::npos) {
    codes = {"@07@", "@1F@", "@0E@", "@0C@", "@0A@", "@0B@", "@0F@"};
  }
  return codes;
}

void WriteRipPreamble(Program& p, TextOutput& output) {
  RunState& s = p.state;
  std::string pattern = s.rip_header_name + '\0';
  int16_t count = 0;
  p.dos.CountMatches(pattern, count);
  // Zero matches and several matches end alike: nothing has been read or written yet, so the
  // bulletin simply starts without a preamble.
  if (count != 1) return;
  TextInput header(p.machine, s.rip_header_name);
  OpenTextFile<TextInput> registered(p.input_file, &header);
  PageBuffer& page = s.page;
  std::string line;
  while (header.ReadLine(&line)) {
    // A header longer than the page buffer is copied whole.
    if (page.current_line > kPageLines) FlushPage(page, output);
    page.lines[page.current_line] = line;
    ++page.current_line;
  }
  header.Close();
  FlushPage(page, output);
}

}  // namespace freshet
