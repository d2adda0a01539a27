// The start-up step that sizes the record store from the program's far heap.
#ifndef FRESHET_RUN_PREPARE_RECORD_STORE_H_
#define FRESHET_RUN_PREPARE_RECORD_STORE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/run_state.h"
#include "common/status.h"
#include "console/console_screen.h"
#include "dos/dos_memory.h"
#include "dos/record_store.h"

namespace freshet {

// The far heap at start when FRESHET_HEAP is not set.
constexpr int64_t kDefaultFarHeap = 600000;
// The program keeps this much of its heap for its own texts and tables.
constexpr int64_t kKeptHeap = 65536;
// Bytes counted per entry.
constexpr int64_t kBytesPerEntry = 43;

// The store's capacity for a far heap of `heap` bytes: what is beyond the
// kept heap, at 43 bytes an entry, to the nearest whole number.
constexpr int64_t StoreCapacityFor(int64_t heap) {
  return (heap - kKeptHeap + kBytesPerEntry / 2) / kBytesPerEntry;
}

// Whether the upload store can be made from a far heap of `heap` bytes:
// there is something beyond the kept heap, and the store's memory (that,
// in whole paragraphs) holds the index and work area of its capacity.
constexpr bool HeapMakesAStore(int64_t heap) {
  const int64_t avail = heap - kKeptHeap;
  if (avail <= 0) return false;
  const int64_t capacity = StoreCapacityFor(heap);
  if (capacity + 1 > kMaximumElementSlots) return false;
  const int64_t memory = (avail + kParagraphBytes - 1) / kParagraphBytes * kParagraphBytes;
  return IndexFitsMemory(static_cast<uint64_t>(memory), static_cast<uint32_t>(capacity + 1));
}

// The largest heap that is of use: it gives the store's largest capacity
// (13,049 entries); any larger one ends the run in "ECode error: 7".
constexpr int64_t kLargestUsefulFarHeap =
    kKeptHeap + (kMaximumElementSlots - 1) * kBytesPerEntry + kBytesPerEntry / 2;
static_assert(HeapMakesAStore(kLargestUsefulFarHeap) &&
              !HeapMakesAStore(kLargestUsefulFarHeap + 1));

// The smallest heap that makes a store (its text area is empty, so it
// holds no upload); any smaller one ends the run in "ECode error: 7", or,
// at 64 KB or less, in "Unable to use Setmem".
constexpr int64_t SmallestUsefulFarHeap() {
  int64_t heap = kKeptHeap + 1;
  while (!HeapMakesAStore(heap)) ++heap;
  return heap;
}
constexpr int64_t kSmallestUsefulFarHeap = SmallestUsefulFarHeap();

// The heap size that FRESHET_HEAP gives; nullopt when it is not a whole
// number that the heap could have.
std::optional<int64_t> FarHeapSize(const std::optional<std::string>& setting);

// What is wrong with FRESHET_HEAP's value, said for the sysop with the
// values that work; "" when it gives a heap that makes a store.
std::string FarHeapProblem(const std::string& setting);

// Gives the heap beyond 64 KB (heap_setting is FRESHET_HEAP) to DOS, sets the
// store capacity and creates the upload store. When the memory cannot be
// arranged it shows "Unable to use Setmem" and the run ends.
Status PrepareRecordStore(const std::optional<std::string>& heap_setting, ConsoleScreen& screen,
                          DosMemory& memory, RecordStore& store, UploadList& uploads);

}  // namespace freshet

#endif  // FRESHET_RUN_PREPARE_RECORD_STORE_H_
