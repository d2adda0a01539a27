// The values that the phases of one run share.
//
// The run is one pass in a fixed order of phases: each phase reads what
// earlier phases left here and sets what later phases need. They all live in
// RunState, created anew for every run, grouped by what they are about, so
// that a phase can be handed just the groups it reads or sets.
#ifndef FRESHET_COMMON_RUN_STATE_H_
#define FRESHET_COMMON_RUN_STATE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/output_spec.h"
#include "common/upload_entry.h"

namespace freshet {

// File areas 1 to 32,760 can be excluded from the listings.
constexpr int kMaximumFileArea = 32760;
constexpr uint8_t kAreaExcluded = 255;
// One flag byte per file area; index 0 is never used, so byte n is area n.
using ExcludedAreas = std::array<uint8_t, kMaximumFileArea + 1>;

// The store that holds the upload entries.
constexpr int16_t kUploadStore = 1;

// What the configuration file asks for.
struct Settings {
  // The accepted "OUTFILE=" lines, in configuration order.
  std::vector<OutputSpec> output_specs;
  ExcludedAreas excluded_areas{};
  // Today's day number less DAYSOLD, and its mm/dd/yy text; 0 and empty
  // without a "DAYSOLD=" line.
  int32_t cutoff_day = 0;
  std::string cutoff_date_text;
  // How a warning names the file: "configuration file C:\WILDCAT\FRESHET.CFG
  // (/srv/bbs/c/wildcat/FRESHET.CFG)".
  std::string shown_as;
};

// The board's own files: what MAKEWILD.DAT says, and the data file open now.
struct BoardFiles {
  // Access mode for the board's files: 64 (read, deny-none) on DOS 3.00 and
  // later, else 0.
  int16_t share_mode = 0;
  // DOS handle of the board's data file that is open; 0 = none.
  int16_t data_file_handle = 0;
  // From MAKEWILD.DAT.
  std::string board_name;
  std::string file_database_dir;
  // The record length of the open file database.
  int32_t record_length = 0;
};

// The upload entries in the record store.
struct UploadList {
  // The store's capacity, and how many entries the scan put into it
  // (elements 1 to stored).
  int32_t store_capacity = 0;
  int32_t stored = 0;
  bool store_creation_attempted = false;
  // Length of the longest stored upload entry.
  int32_t longest_entry_length = 0;

  // What the scan saw: the records it read, and the new uploads it found
  // but could not store once the store was full or at its capacity (counted
  // to the end of the file, or as far as the file could be read).
  int64_t records_read = 0;
  int64_t left_out = 0;
  bool store_full = false;        // the text area filled up
  bool at_capacity = false;       // the capacity stopped the scan
  bool left_out_complete = true;  // false when a read failed while counting
  // A file database that goes on past the last record a DOS file position
  // reaches (one that begins below 4 GiB): its length, and the bytes and the
  // whole records from the first record past that reach to its end, which
  // were not read. 0 unread bytes when the whole file was in reach.
  uint64_t database_bytes = 0;
  uint64_t unread_bytes = 0;
  uint64_t unread_records = 0;

  // The facts of element n at [n - 1], kept only for a web page or feed.
  std::vector<UploadFacts> facts;
};

struct RunState {
  std::string rip_header_name = "FRESHET.RIP";
  std::string config_file_name;
  Settings settings;
  BoardFiles board;
  UploadList uploads;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_RUN_STATE_H_
