#include "dos/prepare_record_store.h"

#include <limits>

#include "console/fatal_report.h"

namespace freshet {
namespace {

constexpr int kSetmemRow = 22;
constexpr int kSetmemColumn = 30;
// The heap gives back whole paragraphs and keeps one more.
constexpr int64_t kGiveBackSlack = 16;

}  // namespace

std::optional<int64_t> FarHeapSize(const std::optional<std::string>& setting) {
  if (!setting) return kDefaultFarHeap;
  const std::string& text = *setting;
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return value;
}

void PrepareRecordStore(Program& p) {
  RunState& s = p.state;
  std::optional<int64_t> heap = FarHeapSize(p.host.GetEnv("FRESHET_HEAP"));
  // Give everything beyond the kept 64 KB back to DOS; a heap of 64 KB or
  // less has nothing to give, and the heap would not hold 65,520 bytes after.
  if (!heap || *heap <= kKeptHeap) {
    p.screen.Locate(kSetmemRow, kSetmemColumn);
    p.screen.Print("Unable to use Setmem");
    ExitProgram(p, 1);
  }
  int64_t avail = *heap - kKeptHeap;
  p.memory.Release(static_cast<uint32_t>((avail + kGiveBackSlack) / 16));
  int32_t capacity = static_cast<int32_t>((avail + kBytesPerEntry / 2) / kBytesPerEntry);
  s.store_capacity = capacity;
  s.next_element = capacity;
  s.store_creation_attempted = true;
  int16_t store = kUploadStore;
  int32_t size = static_cast<int32_t>(avail);
  int32_t count = capacity;
  p.store.StoreAllocate(store, size, count, s.result_code);
  CheckResultCode(p);
}

}  // namespace freshet
