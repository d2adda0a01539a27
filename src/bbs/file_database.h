// The file database ALLFILES.DAT: opened read-only, scanned record by record,
// every new upload turned into one upload entry in the record store.
//
// An upload entry is a fixed-layout line (positions from 1):
//   1-12  the file name, blank-padded
//   13-21 the size, grouped ("1,234,567"), right-aligned, its last 9 characters
//   22-29 the upload date, mm/dd/yy
//   30-35 the downloads, grouped, right-aligned, its last 6 characters
//   36-   the description (0 to 75 characters)
#ifndef FRESHET_BBS_FILE_DATABASE_H_
#define FRESHET_BBS_FILE_DATABASE_H_

#include <string>
#include <string_view>

#include "common/run_state.h"
#include "run/program.h"

namespace freshet {

// Field positions of an upload entry, from 0.
constexpr size_t kEntryNameAt = 0;
constexpr size_t kEntryNameWidth = 12;
constexpr size_t kEntrySizeAt = 12;
constexpr size_t kEntrySizeWidth = 9;
constexpr size_t kEntryDateAt = 21;
constexpr size_t kEntryDateWidth = 8;
constexpr size_t kEntryDownloadsAt = 29;
constexpr size_t kEntryDownloadsWidth = 6;
constexpr size_t kEntryDescriptionAt = 35;

// Opens ALLFILES.DAT in the file database directory and reads its record
// length; the handle stays in the run state's data file handle.
void OpenFileDatabase(Program& program);
// Puts the upload entry of every selected record into store 1, elements 1 to
// N, until the file ends or the store is full.
void ScanFileDatabase(Program& program);

// The upload entry of one record, or an empty text when the record is not
// selected.
std::string SelectRecord(std::string_view record, int32_t cutoff_day,
                         const ExcludedAreas& excluded_areas);

}  // namespace freshet

#endif  // FRESHET_BBS_FILE_DATABASE_H_
