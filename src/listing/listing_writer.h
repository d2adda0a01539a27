// The bulletins: one text file per output spec, each with the board name in
// a frame, the header with the cut-off date and three lines per upload, in
// file-name order. Lines go through the page buffer and end in CR LF.
#ifndef FRESHET_LISTING_LISTING_WRITER_H_
#define FRESHET_LISTING_LISTING_WRITER_H_

#include <string>

#include "common/run_state.h"
#include "dos/text_files.h"
#include "run/program.h"

namespace freshet {

// An output spec is the bulletin's path, then optionally blanks and options.
std::string OutputName(const std::string& output_spec);
std::string OptionText(const std::string& output_spec);

// Writes one complete bulletin for one output spec.
void WriteOutputFile(Program& program, const std::string& output_spec);
// The listing proper: frame, header, entries.
void WriteListing(Program& program, const std::string& output_spec, TextOutput& output);
// Writes every line of the page buffer that is not empty, empties them and
// starts again at line 1.
void FlushPage(PageBuffer& page, TextOutput& output);
// The two description parts of one entry.
void SplitDescription(const std::string& description, std::string* part1, std::string* part2);

}  // namespace freshet

#endif  // FRESHET_LISTING_LISTING_WRITER_H_
