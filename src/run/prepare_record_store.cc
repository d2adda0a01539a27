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

std::string FarHeapProblem(const std::string& setting) {
  const std::string values = "; give a number of bytes from " +
                             std::to_string(kSmallestUsefulFarHeap) + " to " +
                             std::to_string(kLargestUsefulFarHeap) + " (" +
                             std::to_string(kDefaultFarHeap) + " when it is not set)";
  const bool digits =
      !setting.empty() && setting.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "\"" + Echo(setting) + "\" is not a whole number" + values;
  // A number of digits too long for a heap is a heap too large.
  const std::optional<int64_t> heap = FarHeapSize(setting);
  if (!heap || *heap > kLargestUsefulFarHeap) {
    return Echo(setting) + " is more than the record store can use" + values;
  }
  if (*heap < kSmallestUsefulFarHeap) {
    return Echo(setting) + " is too small for the record store" + values;
  }
  return "";
}

Status PrepareRecordStore(const std::optional<std::string>& heap_setting, ConsoleScreen& screen,
                          DosMemory& memory, RecordStore& store, UploadList& uploads) {
  std::optional<int64_t> heap = FarHeapSize(heap_setting);
  // Give everything beyond the kept 64 KB back to DOS; a heap of 64 KB or
  // less has nothing to give, and the heap would not hold 65,520 bytes after.
  if (!heap || *heap <= kKeptHeap) {
    screen.Locate(kSetmemRow, kSetmemColumn);
    screen.Print("Unable to use Setmem");
    return Status::Unreported(
        Problem::Found("FRESHET_HEAP", FarHeapProblem(heap_setting.value_or(""))));
  }
  int64_t avail = *heap - kKeptHeap;
  memory.Release(static_cast<uint32_t>((avail + kGiveBackSlack) / kParagraphBytes));
  int32_t capacity = static_cast<int32_t>(StoreCapacityFor(*heap));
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
  // Said as the setting that makes it: too small or too large a heap.
  const std::string heap_problem =
      result_code == kStoreTooManyElements ? FarHeapProblem(std::to_string(*heap)) : "";
  if (!heap_problem.empty()) status.WithProblem(Problem::Found("FRESHET_HEAP", heap_problem));
  return status;
}

}  // namespace freshet
