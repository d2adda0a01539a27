// The scan of ALLFILES.DAT alone, in nanoseconds per record: a real file of
// 256-byte records (one in 333 a new upload, as on the benchmark board) in
// the page cache, read through the DOS machine on the real host, every
// record tested and the new uploads stored.
//
// How the read-ahead window and the prefetch distance were chosen (BM_Scan
// of 1,000,000 records, the static Release build, medians of interleaved
// runs on a busy 15-core virtual machine whose kernel keeps most of a file
// read from the disk in 2 MiB pages):
//
//   window                           prefetch    ms
//   1 MiB, let go a MiB at a time    16 ahead    8.3   (before)
//   2 MiB, let go a huge page whole  16 ahead    7.5
//   1 MiB                            128 ahead   4.9
//   2 MiB                            128 ahead   4.2
//
// and with the 2 MiB window, 32 records ahead 6.4 ms, 64 ahead 5.2, 128
// ahead 4.6, 192 ahead 5.0, 256 ahead 5.1. Letting go of half a huge page
// splits it into small ones, each mapped and let go on its own; too short a
// prefetch leaves the scan waiting for memory. Mapping 64 MiB at a time
// instead of 16 made no difference, and reading the stretches that the
// kernel keeps in small pages instead of mapping them gained nothing on the
// whole run (the buffer's own pages cost what the mapping did).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bbs/allfiles_format.h"
#include "bbs/file_database.h"
#include "bench/bench_scan.h"
#include "board_writer/board_writer.h"
#include "common/run_state.h"
#include "dos/dos_machine.h"
#include "dos/dos_memory.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"
#include "platform/posix_host.h"
#include "testing/test_board.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

constexpr size_t kRecordLength = 256;
constexpr int kNewEvery = 333;
constexpr int32_t kCutoffDay = kTestToday - 14;

// A board folder holding WILDCAT/ALLFILES.DAT of `records` records.
class ScanBoard {
 public:
  explicit ScanBoard(int64_t records) {
    std::string bytes = EncodeAllfilesHeader(kRecordLength, kRecordLength);
    bytes.reserve(static_cast<size_t>(records + 1) * kRecordLength);
    const std::string old_record =
        EncodeFileRecord(NewUpload("OLD.ZIP", kCutoffDay - 100, "An old file"), kRecordLength);
    const std::string new_record =
        EncodeFileRecord(NewUpload("NEW.ZIP", kTestToday, "A new file"), kRecordLength);
    for (int64_t k = 1; k <= records; ++k) bytes += k % kNewEvery == 0 ? new_record : old_record;
    dir_.Write("WILDCAT/ALLFILES.DAT", bytes);
    // The DOS machine takes drive C: from here.
    setenv("FRESHET_DRIVES", ("C=" + dir_.path()).c_str(), 1);
  }

 private:
  TempDir dir_;
};

// One scan as the run does it: open, scan, close. False on any failure.
bool ScanOnce(const Host& host, int64_t* selected) {
  DosMemory memory(kMaximumStoreParagraphs);
  RecordStore store(memory);
  UploadList uploads;
  if (!ScanIntoStore(host, kCutoffDay, store, uploads)) return false;
  *selected = uploads.stored;
  return true;
}

void BM_Scan(benchmark::State& state) {
  const int64_t records = state.range(0);
  ScanBoard board(records);
  PosixHost host;
  int64_t selected = 0;
  for (auto _ : state) {
    if (!ScanOnce(host.host(), &selected)) {
      state.SkipWithError("the scan failed");
      return;
    }
  }
  if (selected != records / kNewEvery) {
    state.SkipWithError("the scan stored the wrong number of uploads");
    return;
  }
  // Seconds per record, shown as ns.
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(records),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * records * static_cast<int64_t>(kRecordLength));
}
BENCHMARK(BM_Scan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace freshet
