/*
 * Runs one scan on a DOS machine that lasts only for the call; the results leave through the
 * caller's store, upload list and optional facts.
 */
#include "bench/bench_scan.h"

#include "bbs/file_database.h"
#include "dos/dos_machine.h"
#include "dos/dos_memory.h"
#include "dos/dos_services.h"

namespace freshet {

bool ScanIntoStore(const Host& host, int32_t cutoff_day, RecordStore& store, UploadList& uploads,
                   std::vector<UploadFacts>* facts) {
  DosMachine machine(host.files, host.environment);
  DosServices dos(machine);
  // The list's limit is also the element count given to StoreAllocate below, so the two agree.
  uploads.store_capacity = kMaximumElementSlots - 1;
  int16_t result_code = 0;
  int16_t number = kUploadStore;
  // One paragraph less than the maximum, in bytes.
  int32_t size = kMaximumStoreParagraphs * kParagraphBytes - kParagraphBytes;
  int32_t capacity = uploads.store_capacity;
  store.StoreAllocate(number, size, capacity, result_code);
  if (result_code != kStoreOk) return false;

  BoardFiles board;
  board.file_database_dir = "C:\\WILDCAT\\";
  board.share_mode = 64;
  if (!OpenFileDatabase(dos, board).ok()) return false;
  Settings settings;
  settings.cutoff_day = cutoff_day;
  if (!ScanFileDatabase(dos, store, settings, board, uploads, facts).ok()) return false;
  int16_t handle = board.data_file_handle, error = 0;
  dos.CloseHandle(handle, error);
  // A failed close returns false even though the scan itself succeeded.
  return error == 0;
}

}  // namespace freshet
