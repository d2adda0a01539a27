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

// The largest heap that is of use: it gives the store's largest capacity
// (13,049 entries); any larger one ends the run in "ECode error: 7".
constexpr int64_t kLargestUsefulFarHeap =
    kKeptHeap + (kMaximumElementSlots - 1) * kBytesPerEntry + kBytesPerEntry / 2;

// The heap size that FRESHET_HEAP gives; nullopt when it is not a whole
// number that the heap could have.
std::optional<int64_t> FarHeapSize(const std::optional<std::string>& setting);

// Gives the heap beyond 64 KB (heap_setting is FRESHET_HEAP) to DOS, sets the
// store capacity and creates the upload store. When the memory cannot be
// arranged it shows "Unable to use Setmem" and the run ends.
Status PrepareRecordStore(const std::optional<std::string>& heap_setting, ConsoleScreen& screen,
                          DosMemory& memory, RecordStore& store, UploadList& uploads);

}  // namespace freshet

#endif  // FRESHET_RUN_PREPARE_RECORD_STORE_H_
