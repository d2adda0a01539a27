// The bulletins: one text file per output spec, each with the board name in
// a frame, the header with the cut-off date and three lines per upload, in
// file-name order. Lines go through the page buffer and end in CR LF.
#ifndef FRESHET_LISTING_LISTING_WRITER_H_
#define FRESHET_LISTING_LISTING_WRITER_H_

#include <string>

#include "common/run_state.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"
#include "dos/status.h"
#include "dos/text_files.h"

namespace freshet {

// An output spec is the bulletin's path, then optionally blanks and options.
std::string OutputName(const std::string& output_spec);
std::string OptionText(const std::string& output_spec);

// What every bulletin of a run is made from.
struct ListingSource {
  DosServices& dos;
  RecordStore& store;
  const std::string& board_name;
  const std::string& cutoff_date_text;
  const std::string& rip_header_name;
};

// Writes one complete bulletin for one output spec from the sorted upload
// store: the uploads' next element is the element being fetched (and one past
// the last one when the bulletin is done). *host_path is where it went.
Status WriteOutputFile(const ListingSource& source, const std::string& output_spec,
                       UploadList& uploads, PageBuffer& page, int16_t& result_code,
                       std::string* host_path);
// The listing proper: frame, header, entries.
Status WriteListing(const ListingSource& source, const std::string& output_spec,
                    UploadList& uploads, PageBuffer& page, int16_t& result_code,
                    TextOutput& output);
// Writes every line of the page buffer that is not empty, empties them and
// starts again at line 1.
Status FlushPage(PageBuffer& page, TextOutput& output);
// The two description parts of one entry.
void SplitDescription(const std::string& description, std::string* part1, std::string* part2);

}  // namespace freshet

#endif  // FRESHET_LISTING_LISTING_WRITER_H_
