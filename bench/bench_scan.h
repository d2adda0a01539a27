// What the benchmarks share: one scan of C:\WILDCAT\ALLFILES.DAT as the run
// makes it, into a record store of the largest size.
#ifndef FRESHET_BENCH_BENCH_SCAN_H_
#define FRESHET_BENCH_BENCH_SCAN_H_

#include <cstdint>
#include <vector>

#include "common/run_state.h"
#include "common/upload_entry.h"
#include "dos/record_store.h"
#include "platform/host.h"

namespace freshet {

// Makes the upload store at its largest in store, then opens, scans and
// closes ALLFILES.DAT with this cut-off day (the facts of each upload to
// facts when it is given). False on any failure.
bool ScanIntoStore(const Host& host, int32_t cutoff_day, RecordStore& store, UploadList& uploads,
                   std::vector<UploadFacts>* facts = nullptr);

}  // namespace freshet

#endif  // FRESHET_BENCH_BENCH_SCAN_H_
