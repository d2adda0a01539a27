#include "bbs/file_database.h"

#include <algorithm>

#include "bbs/allfiles_format.h"
#include "bbs/day_number.h"
#include "bbs/field_decoders.h"
#include "common/coding.h"
#include "console/fatal_report.h"
#include "dos/record_store.h"

namespace freshet {
namespace {

const char kDatabaseName[] = "ALLFILES.DAT";
const char kScanStep[] = "ERROR -- first pass: ALLFILES.DAT";
constexpr uint16_t kNoDate = 65535;
constexpr uint64_t kLargestPosition = 0xFFFFFFFFu;

// Whether a record is selected. Every test only rejects, so their order does
// not change the outcome: the one that passes most records over comes first.
bool IsSelected(std::string_view record, int32_t cutoff_day, const ExcludedAreas& excluded_areas) {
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

// The upload entry of a selected record.
std::string UploadEntryOf(std::string_view record) {
  using namespace allfiles;
  uint16_t upload_day = GetWord(record, kUploadDayOffset);
  std::string entry = GetCountedText(record, kNameOffset, kNameMaximum).text;
  entry.resize(kEntryNameWidth, ' ');
  std::string size = FormatGrouped(GetLong(record, kSizeOffset));
  entry += size.substr(size.size() - kEntrySizeWidth);
  entry += upload_day == kNoDate ? "00/00/00" : DayNumberToText(upload_day);
  std::string downloads = FormatGrouped(GetWord(record, kDownloadsOffset));
  entry += downloads.substr(downloads.size() - kEntryDownloadsWidth);
  entry += GetCountedText(record, kDescriptionOffset, kDescriptionMaximum).text;
  return entry;
}

}  // namespace

std::string SelectRecord(std::string_view record, int32_t cutoff_day,
                         const ExcludedAreas& excluded_areas) {
  if (!IsSelected(record, cutoff_day, excluded_areas)) return "";
  return UploadEntryOf(record);
}

void OpenFileDatabase(Program& p) {
  RunState& s = p.state;
  std::string name = s.file_database_dir + kDatabaseName + '\0';
  int16_t operation = kOpenExisting, access = static_cast<int16_t>(kAccessRead + s.share_mode);
  int16_t attribute = 0;
  p.dos.OpenClose(operation, name, access, attribute, s.data_file_handle, s.result_code);
  CheckResultCode(p);
  std::string header(allfiles::kHeaderReadLength, ' ');
  int16_t read = kBlockRead, count = static_cast<int16_t>(header.size());
  int32_t position = 0;
  p.dos.ReadWriteBlock(s.data_file_handle, read, position, header, count, s.result_code);
  CheckResultCode(p);
  s.record_length = GetWord(header, allfiles::kRecordLengthOffset);
}

void ScanFileDatabase(Program& p) {
  RunState& s = p.state;
  s.step_note = kScanStep;
  // A record shorter than its fields, or longer than a signed 16-bit count,
  // cannot be read.
  if (s.record_length < allfiles::kMinimumRecordLength ||
      s.record_length > allfiles::kMaximumRecordLength) {
    FatalReport(p, 0);
  }
  s.next_element = 1;
  // One positioned read of one record at a time, into one reused buffer; the
  // DOS machine serves them from its read-ahead window.
  std::string record(static_cast<size_t>(s.record_length), ' ');
  for (uint64_t k = 1;; ++k) {
    uint64_t at = k * static_cast<uint64_t>(s.record_length);
    if (at > kLargestPosition) break;
    int32_t position = static_cast<int32_t>(static_cast<uint32_t>(at));
    int16_t read = kBlockRead, count = static_cast<int16_t>(s.record_length);
    p.dos.ReadWriteBlock(s.data_file_handle, read, position, record, count, s.result_code);
    CheckResultCode(p);
    // A short read is the end of the file; a partial last record is ignored.
    if (count < static_cast<int16_t>(s.record_length)) break;
    if (!IsSelected(record, s.cutoff_day, s.excluded_areas)) continue;
    std::string entry = UploadEntryOf(record);
    int16_t store = kUploadStore;
    p.store.StorePut(store, s.next_element, entry, s.result_code);
    // A full store ends the scan as the capacity does: the entry that found no
    // room is not listed.
    if (s.result_code == kStoreFull) {
      s.result_code = 0;
      break;
    }
    CheckResultCode(p);
    if (static_cast<int32_t>(entry.size()) > s.longest_entry_length) {
      s.longest_entry_length = static_cast<int32_t>(entry.size());
    }
    ++s.next_element;
    if (s.next_element - 1 >= s.store_capacity) break;
  }
}

}  // namespace freshet
