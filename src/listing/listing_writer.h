// The bulletins: one text file per output spec, each with the board name in
// a frame, the header with the cut-off date and three lines per upload, in
// file-name order. Lines end in CR LF. The head (and the RIP header) goes
// through the page buffer; an upload's lines are built straight into the
// bulletin's write buffer from the entry where it lies in the store, its
// description split once for all bulletins.
#ifndef FRESHET_LISTING_LISTING_WRITER_H_
#define FRESHET_LISTING_LISTING_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_spec.h"
#include "common/status.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"
#include "dos/text_files.h"
#include "listing/page_buffer.h"

namespace freshet {

// How an entry's description is split into the parts of its two lines:
// part 1 is its first part1_length characters, part 2 the rest from
// part2_start.
struct DescriptionSplit {
  uint8_t part1_length = 0;
  uint8_t part2_start = 0;
};
// Where the description of a blank-padded entry text is split: at the last
// blank from position 44 down to 20 (that blank dropped), else after 44
// characters; a description of at most 44 characters is part 1 alone.
DescriptionSplit SplitPoints(std::string_view description);

// How every entry is laid out in every bulletin: worked out as the first
// bulletin is written. An entry with a blank name is not listed.
struct EntryLayout {
  bool listed = false;
  DescriptionSplit split;
};

// What every bulletin of a run is made from.
struct ListingSource {
  DosServices& dos;
  RecordStore& store;
  const std::string& board_name;
  const std::string& cutoff_date_text;
  const std::string& rip_header_name;
  // Filled by the first bulletin, used by the others.
  std::vector<EntryLayout>& layout;
  // Bulletins only measured, never written (a check).
  bool measure_only = false;
};

// Where a bulletin went: its host path, and what of the old bulletin's owner
// and group it kept.
struct WrittenFile {
  std::string host_path;
  AttributeCopy kept;
  // Whether it replaced a file, and its size.
  bool replaced = false;
  uint64_t bytes = 0;
  // Why a ".RIP" bulletin has no RIP header ("" when it has one, or is no
  // RIP bulletin).
  std::string rip_header_missing;
};

// Writes one complete bulletin for one OUTFILE= line (its name, "@CLS@" and
// "@PAUSE@", colour codes and RIP header as the line asks for them) from the
// sorted upload store (its first `stored` elements). The folder whose sync makes it
// durable goes to folders. A store that fails to give an entry is the
// result-code report at that entry's element.
Status WriteOutputFile(const ListingSource& source, const OutputSpec& spec, int32_t stored,
                       int32_t longest_entry, PageBuffer& page, std::vector<HostFolder>* folders,
                       WrittenFile* written);
// The listing proper: frame, header, entries.
Status WriteListing(const ListingSource& source, const OutputSpec& spec, int32_t stored,
                    int32_t longest_entry, PageBuffer& page, TextOutput& output);

}  // namespace freshet

#endif  // FRESHET_LISTING_LISTING_WRITER_H_
