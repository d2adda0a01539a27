// The file database ALLFILES.DAT: opened read-only, scanned record by record,
// every new upload turned into one upload entry (common/upload_entry.h) in
// the record store.
#ifndef FRESHET_BBS_FILE_DATABASE_H_
#define FRESHET_BBS_FILE_DATABASE_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/run_state.h"
#include "common/status.h"
#include "common/upload_entry.h"
#include "dos/dos_services.h"
#include "dos/record_store.h"

namespace freshet {

// Opens ALLFILES.DAT in the file database directory and reads its record
// length; the handle stays in the board's data file handle.
Status OpenFileDatabase(DosServices& dos, BoardFiles& board);
// Puts the upload entry of every selected record into the upload store,
// elements 1 to N (N goes to uploads.stored), until the file ends or the
// store is full. A record length that cannot be read is a failure that the
// program finds itself (the step note names the scan). With facts, the facts
// of element n go to (*facts)[n - 1].
Status ScanFileDatabase(DosServices& dos, RecordStore& store, const Settings& settings,
                        const BoardFiles& board, UploadList& uploads,
                        std::vector<UploadFacts>* facts = nullptr);

// The upload entry of one record, or an empty text when the record is not
// selected.
std::string SelectRecord(std::string_view record, int32_t cutoff_day,
                         const ExcludedAreas& excluded_areas);

}  // namespace freshet

#endif  // FRESHET_BBS_FILE_DATABASE_H_
