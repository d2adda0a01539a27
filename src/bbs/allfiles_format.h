// The layout of ALLFILES.DAT, the board's file database: a header record and
// then fixed-length data records, one per file. Numbers are little-endian;
// offsets count from 0 within a record. Texts are counted texts (a length
// byte, then room for the maximum number of characters).
#ifndef FRESHET_BBS_ALLFILES_FORMAT_H_
#define FRESHET_BBS_ALLFILES_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace freshet::allfiles {

// The header: only its first 16 bytes are read, and one value in them.
inline constexpr size_t kHeaderReadLength = 16;
// Unsigned 16-bit: the length of every record, the header record included.
// The header fills the whole of record 0, so record k starts at
// k * RecordLength.
inline constexpr size_t kRecordLengthOffset = 12;
inline constexpr size_t kRecordLengthWidth = 2;

// Record lengths that are accepted. A record holds its fields in its first
// 164 bytes.
inline constexpr int32_t kMinimumRecordLength = 164;
inline constexpr int32_t kMaximumRecordLength = 32767;

// A data record's fields.
// Signed 32-bit: 0 for a file that may be listed; anything else skips it.
inline constexpr size_t kStatusOffset = 0;
inline constexpr size_t kStatusWidth = 4;
// Signed 32-bit: the file's size in bytes; negative reads as 0.
inline constexpr size_t kSizeOffset = 4;
inline constexpr size_t kSizeWidth = 4;
// Counted text: the file name.
inline constexpr size_t kNameOffset = 8;
inline constexpr int kNameMaximum = 12;
inline constexpr size_t kNameWidth = 1 + kNameMaximum;
// Counted text: a record whose length byte here is not 0 is skipped.
inline constexpr size_t kSecondTextOffset = 21;
inline constexpr int kSecondTextMaximum = 14;
inline constexpr size_t kSecondTextWidth = 1 + kSecondTextMaximum;
// Unsigned 16-bit: the upload date as a day number.
inline constexpr size_t kUploadDayOffset = 36;
inline constexpr size_t kUploadDayWidth = 2;
// Counted text: the description.
inline constexpr size_t kDescriptionOffset = 78;
inline constexpr int kDescriptionMaximum = 75;
inline constexpr size_t kDescriptionWidth = 1 + kDescriptionMaximum;
// Unsigned 16-bit: the download count.
inline constexpr size_t kDownloadsOffset = 158;
inline constexpr size_t kDownloadsWidth = 2;
// Unsigned 16-bit: the file area that holds the file.
inline constexpr size_t kAreaOffset = 162;
inline constexpr size_t kAreaWidth = 2;

// The end of the last field read.
inline constexpr size_t kFieldsEnd = kAreaOffset + kAreaWidth;
static_assert(kFieldsEnd == static_cast<size_t>(kMinimumRecordLength));

}  // namespace freshet::allfiles

#endif  // FRESHET_BBS_ALLFILES_FORMAT_H_
