#include "bbs/file_database.h"

#include <algorithm>

#include "bbs/allfiles_format.h"
#include "bbs/day_number.h"
#include "common/coding.h"
#include "common/number_text.h"

namespace freshet {
namespace {

const char kDatabaseName[] = "ALLFILES.DAT";
constexpr uint16_t kNoDate = 65535;
// A DOS file position is an unsigned 32-bit offset: a record that begins
// past this cannot be read.
constexpr uint64_t kLargestPosition = 0xFFFFFFFFu;

// Whether a record is selected. Every test only rejects, so their order does
// not change the outcome: the one that passes most records over comes first.
inline bool IsSelected(std::string_view record, int32_t cutoff_day,
                       const ExcludedAreas& excluded_areas) {
  using namespace allfiles;
  if (ReadFixed16(record, kUploadDayOffset) < cutoff_day) return false;
  // Only a record whose status is 0 counts (one too short to hold its status
  // holds no name either).
  static_assert(kStatusWidth == 4);
  if (ReadFixed32(record, kStatusOffset) != 0) return false;
  const uint8_t name_length = ReadFixed8(record, kNameOffset);
  if (name_length == 0 || name_length > kNameMaximum) return false;
  const uint16_t area = ReadFixed16(record, kAreaOffset);
  // Areas 0 and above 32,760 have no flag and are never excluded.
  if (area >= 1 && area <= kMaximumFileArea && excluded_areas[area] != 0) return false;
  // A record with a second text is skipped, whatever its length byte says.
  return ReadFixed8(record, kSecondTextOffset) == 0;
}

// The size field: a negative number (the top bit set) reads as 0.
int32_t FileSize(std::string_view record) {
  const uint32_t bits = ReadFixed32(record, allfiles::kSizeOffset);
  return (bits & 0x80000000u) != 0 ? 0 : static_cast<int32_t>(bits);
}

// What an uploader's text may not carry into a bulletin: a CR or LF would
// start a line of its own (a lone "@CLS@"), a Ctrl-Z ends the file for a DOS
// reader. Each is written as a blank.
void BlankLineBreaks(std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\x1A') text[i] = ' ';
  }
}

// The upload entry of a selected record.
std::string UploadEntryOf(std::string_view record) {
  using namespace allfiles;
  uint16_t upload_day = ReadFixed16(record, kUploadDayOffset);
  std::string entry(ReadCountedText(record, kNameOffset, kNameMaximum));
  entry.resize(kEntryNameWidth, ' ');
  BlankLineBreaks(entry, 0);
  std::string size = FormatGrouped(FileSize(record));
  entry += size.substr(size.size() - kEntrySizeWidth);
  entry += upload_day == kNoDate ? "00/00/00" : DayNumberToText(upload_day);
  std::string downloads = FormatGrouped(ReadFixed16(record, kDownloadsOffset));
  entry += downloads.substr(downloads.size() - kEntryDownloadsWidth);
  const size_t description_at = entry.size();
  entry += ReadCountedText(record, kDescriptionOffset, kDescriptionMaximum);
  BlankLineBreaks(entry, description_at);
  return entry;
}

UploadFacts FactsOf(std::string_view record) {
  using namespace allfiles;
  return {ReadFixed16(record, kAreaOffset), FileSize(record), ReadFixed16(record, kUploadDayOffset),
          ReadFixed16(record, kDownloadsOffset)};
}

}  // namespace

std::string SelectRecord(std::string_view record, int32_t cutoff_day,
                         const ExcludedAreas& excluded_areas) {
  if (!IsSelected(record, cutoff_day, excluded_areas)) return "";
  return UploadEntryOf(record);
}

Status OpenFileDatabase(DosServices& dos, BoardFiles& board) {
  int16_t result_code = 0;
  std::string name = board.file_database_dir + kDatabaseName + '\0';
  int16_t operation = kOpenExisting, access = static_cast<int16_t>(kAccessRead + board.share_mode);
  int16_t attribute = 0;
  dos.OpenClose(operation, name, access, attribute, board.data_file_handle, result_code);
  Status status = dos.Check(result_code, "cannot open", kDatabaseName);
  if (!status.ok()) return status;
  std::string header(allfiles::kHeaderReadLength, ' ');
  int16_t read = kBlockRead, count = static_cast<int16_t>(header.size());
  int32_t position = 0;
  dos.ReadWriteBlock(board.data_file_handle, read, position, header, count, result_code);
  status = dos.Check(result_code, "cannot read", kDatabaseName);
  if (!status.ok()) return status;
  board.record_length = ReadFixed16(header, allfiles::kRecordLengthOffset);
  return Status::Ok();
}

Status ScanFileDatabase(DosServices& dos, RecordStore& store, const Settings& settings,
                        const BoardFiles& board, UploadList& uploads,
                        std::vector<UploadFacts>* facts) {
  // A record shorter than its fields, or longer than a signed 16-bit count,
  // cannot be read.
  if (board.record_length < allfiles::kMinimumRecordLength ||
      board.record_length > allfiles::kMaximumRecordLength) {
    return Status::Fatal(
        FailureNumber::kNone,
        FoundInFile(dos.machine(), board.file_database_dir + kDatabaseName, kDatabaseName,
                    "record length " + std::to_string(board.record_length) + " is not between " +
                        std::to_string(allfiles::kMinimumRecordLength) + " and " +
                        std::to_string(allfiles::kMaximumRecordLength)));
  }
  // The element number of the next entry stored.
  int32_t next_element = 1;
  int16_t handle = board.data_file_handle;
  const int32_t record_length = board.record_length;
  const int32_t cutoff_day = settings.cutoff_day;
  const ExcludedAreas& excluded_areas = settings.excluded_areas;
  // Once the store takes no more, the rest of the file is read on to count
  // the new uploads that are left out; a failure then only ends the count.
  bool storing = true;
  // Kept here while the scan runs, and into the upload list when it ends.
  int64_t records_read = 0;
  int16_t code = 0;
  Status status = Status::Ok();
  // One positioned look at one record at a time, where it lies in the DOS
  // machine's read-ahead window: only a selected record is copied, into its
  // upload entry.
  std::string_view record;
  for (uint64_t at = static_cast<uint64_t>(record_length);; at += record_length) {
    if (at > kLargestPosition) {
      // The file may go on where no DOS read reaches: learn from the host
      // how much of it is left, so that it is not cut short in silence. A
      // failure here counts as the read of this record would.
      uint64_t length = 0;
      dos.HostFileLength(handle, length, code);
      if (code != 0) {
        if (!storing) {
          code = 0;
          uploads.left_out_complete = false;
        } else {
          status = dos.Check(code, "cannot read", kDatabaseName);
        }
        break;
      }
      // As below 4 GiB, a partial last record is no record.
      if (length >= at + static_cast<uint64_t>(record_length)) {
        uploads.database_bytes = length;
        uploads.unread_bytes = length - at;
        uploads.unread_records = (length - at) / static_cast<uint64_t>(record_length);
        if (!storing) uploads.left_out_complete = false;
      }
      break;
    }
    int32_t position = static_cast<int32_t>(static_cast<uint32_t>(at));
    int16_t count = static_cast<int16_t>(record_length);
    dos.ViewBlock(handle, position, count, record, code);
    if (code != 0) {
      if (!storing) {
        code = 0;
        uploads.left_out_complete = false;
        break;
      }
      status = dos.Check(code, "cannot read", kDatabaseName);
      if (!status.ok()) break;
    }
    // A short read is the end of the file; a partial last record is ignored.
    if (count < static_cast<int16_t>(record_length)) break;
    ++records_read;
    if (!IsSelected(record, cutoff_day, excluded_areas)) continue;
    if (!storing) {
      ++uploads.left_out;
      continue;
    }
    std::string entry = UploadEntryOf(record);
    int16_t upload_store = kUploadStore;
    store.StorePut(upload_store, next_element, entry, code);
    // A full store ends the scan as the capacity does: the entry that found no
    // room is not listed.
    if (code == kStoreFull) {
      code = 0;
      storing = false;
      uploads.store_full = true;
      ++uploads.left_out;
      continue;
    }
    if (code > 0) {
      status = CheckStoreResult(code, "cannot store an upload in the record store");
      break;
    }
    if (static_cast<int32_t>(entry.size()) > uploads.longest_entry_length) {
      uploads.longest_entry_length = static_cast<int32_t>(entry.size());
    }
    if (facts != nullptr) facts->push_back(FactsOf(record));
    ++next_element;
    if (next_element - 1 >= uploads.store_capacity) {
      storing = false;
      uploads.at_capacity = true;
    }
  }
  uploads.records_read += records_read;
  uploads.stored = next_element - 1;
  return status.AtElement(next_element);
}

}  // namespace freshet
