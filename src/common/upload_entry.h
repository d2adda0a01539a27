// An upload entry: the fixed-layout text line of one selected upload, made
// by the scan of the file database, kept in the record store and read by the
// listing writer. Positions from 1:
//   1-12  the file name, blank-padded
//   13-21 the size, grouped ("1,234,567"), right-aligned, its last 9 characters
//   22-29 the upload date, mm/dd/yy
//   30-35 the downloads, grouped, right-aligned, its last 6 characters
//   36-   the description (0 to 75 characters)
#ifndef FRESHET_COMMON_UPLOAD_ENTRY_H_
#define FRESHET_COMMON_UPLOAD_ENTRY_H_

#include <cstddef>
#include <cstdint>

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

// What an upload entry cannot hold exactly, kept beside it for the web page
// and the feed: the record's own numbers.
struct UploadFacts {
  int32_t area = 0;
  int64_t size = 0;
  int32_t upload_day = 0;  // 65535 for a record without an upload date
  int64_t downloads = 0;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_UPLOAD_ENTRY_H_
