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
// The records looked at in one view of the window at most (it holds a few
// thousand), and how many records ahead of the one looked at the scan asks
// memory for the next (see the scan benchmark).
constexpr uint64_t kMostRecordsAtOnce = 1 << 20;
constexpr int32_t kPrefetchRecords = 128;
// The records whose upload days are looked at before any of them is looked
// at in full.
constexpr int32_t kBatchRecords = 256;
constexpr size_t kCacheLine = 64;

// Whether a record may be selected: its upload day, the test that passes
// most records over, read from the record's first 64 bytes.
inline bool IsRecent(std::string_view record, int32_t cutoff_day) {
  return ReadFixed16(record, allfiles::kUploadDayOffset) >= cutoff_day;
}

// Whether a record is selected. Every test only rejects, so their order does
// not change the outcome.
inline bool IsSelected(std::string_view record, int32_t cutoff_day,
                       const ExcludedAreas& excluded_areas) {
  using namespace allfiles;
  if (!IsRecent(record, cutoff_day)) return false;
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

// The upload entry of a selected record, into entry (its room kept from one
// record to the next).
void MakeUploadEntry(std::string_view record, std::string& entry) {
  using namespace allfiles;
  entry.clear();
  entry.append(ReadCountedText(record, kNameOffset, kNameMaximum));
  entry.resize(kEntryNameWidth, ' ');
  BlankLineBreaks(entry, 0);
  AppendGroupedColumns(FileSize(record), kEntrySizeWidth, &entry);
  const uint16_t upload_day = ReadFixed16(record, kUploadDayOffset);
  if (upload_day == kNoDate) {
    entry.append("00/00/00");
  } else {
    AppendDayNumberText(upload_day, &entry);
  }
  AppendGroupedColumns(ReadFixed16(record, kDownloadsOffset), kEntryDownloadsWidth, &entry);
  const size_t description_at = entry.size();
  entry.append(ReadCountedText(record, kDescriptionOffset, kDescriptionMaximum));
  BlankLineBreaks(entry, description_at);
}

UploadFacts FactsOf(std::string_view record) {
  using namespace allfiles;
  return {ReadFixed16(record, kAreaOffset), FileSize(record), ReadFixed16(record, kUploadDayOffset),
          ReadFixed16(record, kDownloadsOffset)};
}

}  // namespace

std::string SelectRecord(std::string_view record, int32_t cutoff_day,
                         const ExcludedAreas& excluded_areas) {
  std::string entry;
  if (IsSelected(record, cutoff_day, excluded_areas)) MakeUploadEntry(record, entry);
  return entry;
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
  std::string entry;
  // A selected record into the store; false when the scan ends with status.
  auto take = [&](std::string_view record) {
    if (!storing) {
      ++uploads.left_out;
      return true;
    }
    MakeUploadEntry(record, entry);
    int16_t upload_store = kUploadStore;
    store.StorePut(upload_store, next_element, entry, code);
    // A full store ends the scan as the capacity does: the entry that found
    // no room is not listed.
    if (code == kStoreFull) {
      code = 0;
      storing = false;
      uploads.store_full = true;
      ++uploads.left_out;
      return true;
    }
    if (code > 0) {
      status = CheckStoreResult(code, "cannot store an upload in the record store");
      return false;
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
    return true;
  };
  // Each record looked at where it lies in the DOS machine's read-ahead
  // window, as many at once as the window holds: only a selected record is
  // copied, into its upload entry.
  std::string_view run;
  for (uint64_t at = static_cast<uint64_t>(record_length);;) {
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
    // None that begins past where a DOS position reaches.
    int32_t records = static_cast<int32_t>(std::min<uint64_t>(
        (kLargestPosition - at) / static_cast<uint64_t>(record_length) + 1, kMostRecordsAtOnce));
    dos.ViewRecords(handle, position, count, records, run, code);
    if (code != 0) {
      if (!storing) {
        code = 0;
        uploads.left_out_complete = false;
        break;
      }
      status = dos.Check(code, "cannot read", kDatabaseName);
      break;
    }
    // A short read is the end of the file; a partial last record is ignored.
    if (records == 0) break;
    at += static_cast<uint64_t>(records) * static_cast<uint64_t>(record_length);
    const size_t step = static_cast<size_t>(record_length);
    // A batch at a time: first the upload day of each record, the recent
    // ones' other fields asked of memory at once; then the recent ones in
    // full, their fields there by then.
    bool going_on = true;
    for (int32_t batch = 0; going_on && batch < records; batch += kBatchRecords) {
      const int32_t end = std::min(records, batch + kBatchRecords);
      int32_t recent[kBatchRecords];
      int32_t recent_count = 0;
      for (int32_t k = batch; k < end; ++k) {
        const char* here = run.data() + static_cast<size_t>(k) * step;
        // The record kPrefetchRecords ahead is asked of memory now, so that
        // it is there when it is looked at.
        if (k + kPrefetchRecords < records) __builtin_prefetch(here + kPrefetchRecords * step);
        if (!IsRecent(std::string_view(here, step), cutoff_day)) continue;
        recent[recent_count++] = k;
        for (size_t line = kCacheLine; line < allfiles::kFieldsEnd; line += kCacheLine) {
          __builtin_prefetch(here + line);
        }
        __builtin_prefetch(here + allfiles::kFieldsEnd - 1);
      }
      int32_t looked_at = end;
      for (int32_t i = 0; i < recent_count; ++i) {
        const std::string_view record(run.data() + static_cast<size_t>(recent[i]) * step, step);
        if (IsSelected(record, cutoff_day, excluded_areas) && !take(record)) {
          // The scan ends at this record: the ones after it are not read.
          looked_at = recent[i] + 1;
          going_on = false;
          break;
        }
      }
      records_read += looked_at - batch;
    }
    if (!going_on) break;
  }
  uploads.records_read += records_read;
  uploads.stored = next_element - 1;
  return status.AtElement(next_element);
}

}  // namespace freshet
