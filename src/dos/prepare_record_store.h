// The start-up step that sizes the record store from the program's far heap.
#ifndef FRESHET_DOS_PREPARE_RECORD_STORE_H_
#define FRESHET_DOS_PREPARE_RECORD_STORE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "run/program.h"

namespace freshet {

// The far heap at start when FRESHET_HEAP is not set.
constexpr int64_t kDefaultFarHeap = 600000;
// The program keeps this much of its heap for its own texts and tables.
constexpr int64_t kKeptHeap = 65536;
// Bytes counted per entry.
constexpr int64_t kBytesPerEntry = 43;

// The heap size that FRESHET_HEAP gives; nullopt when it is not a whole
// number that the heap could have.
std::optional<int64_t> FarHeapSize(const std::optional<std::string>& setting);

// Gives the heap beyond 64 KB to DOS, sets the store capacity and creates
// store 1. Ends the run when the memory cannot be arranged.
void PrepareRecordStore(Program& program);

}  // namespace freshet

#endif  // FRESHET_DOS_PREPARE_RECORD_STORE_H_
