#include "run/prepare_record_store.h"

#include <limits>

#include "common/number_text.h"
#include "common/printable.h"
#include "console/screen_plan.h"

namespace freshet {
namespace {

// The heap gives back whole paragraphs and keeps one more.
constexpr int64_t kGiveBackSlack = 16;

}  // namespace

std::optional<int64_t> FarHeapSize(const std::optional<std::string>& setting) {
  if (!setting) return kDefaultFarHeap;
  uint64_t value = 0;
  if (!ReadWholeNumber(*setting, &value) ||
      value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

Status PrepareRecordStore(const std::optional<std::string>& heap_setting, ConsoleScreen& screen,
                          DosMemory& memory, RecordStore& store, UploadList& uploads) {
  std::optional<int64_t> heap = FarHeapSize(heap_setting);
  // Give everything beyond the kept 64 KB back to DOS; a heap of 64 KB or
  // less has nothing to give, and the heap would not hold 65,520 bytes after.
  if (!heap || *heap <= kKeptHeap) {
    screen.Locate(kSetmemRow, kSetmemColumn);
    screen.Print("Unable to use Setmem");
    std::string reason = "\"";
    reason += Echo(heap_setting.value_or(""));
    reason += "\" is not a whole number above ";
    reason += std::to_string(kKeptHeap);
    return Status::Unreported(Problem::Found("FRESHET_HEAP", reason));
  }
  int64_t avail = *heap - kKeptHeap;
  memory.Release(static_cast<uint32_t>((avail + kGiveBackSlack) / kParagraphBytes));
  int32_t capacity = static_cast<int32_t>((avail + kBytesPerEntry / 2) / kBytesPerEntry);
  uploads.store_capacity = capacity;
  uploads.store_creation_attempted = true;
  int16_t upload_store = kUploadStore;
  int32_t size = static_cast<int32_t>(avail);
  int32_t count = capacity;
  int16_t result_code = 0;
  store.StoreAllocate(upload_store, size, count, result_code);
  // Its report names the capacity as the element.
  Status status =
      CheckStoreResult(result_code, "cannot create the record store").AtElement(capacity);
  if (result_code == kStoreTooManyElements) {
    // Said as the setting that makes it.
    status.problem() =
        Problem::Found("FRESHET_HEAP", std::to_string(*heap) +
                                           " is more than the record store can use: the "
                                           "largest value is " +
                                           std::to_string(kLargestUsefulFarHeap));
  }
  return status;
}

}  // namespace freshet
