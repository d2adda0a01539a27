// Standard error, where the sysop reads what needs attention: one line for
// each thing, in the form Unix tools use ("freshet: ..."). When standard
// error is the journal's stream (JOURNAL_STREAM names its device and inode,
// as systemd sets it for a service), each line starts with its syslog
// priority, so that the journal files it right.
#ifndef FRESHET_RUN_STANDARD_ERROR_H_
#define FRESHET_RUN_STANDARD_ERROR_H_

#include <string>

#include "platform/environment.h"
#include "platform/error_stream.h"

namespace freshet {

enum class Priority {
  kFailure = 3,  // what ended the run or kept it from starting
  kWarning = 4,  // what the sysop should mend; the run went on
  kInfo = 6,     // what --verbose asks for
};

class StandardError {
 public:
  // JOURNAL_STREAM from the environment tells whether it is the journal.
  StandardError(ErrorStream& stream, Environment& environment);

  // Writes lines (each ended by a line end; "" writes nothing).
  void Write(Priority priority, const std::string& lines);

  bool to_journal() const { return to_journal_; }

 private:
  ErrorStream& host_;
  bool to_journal_ = false;
};

// Whether JOURNAL_STREAM's "device:inode" names the file of this identity.
bool NamesJournalStream(const std::string& journal_stream, const FileIdentity& identity);

}  // namespace freshet

#endif  // FRESHET_RUN_STANDARD_ERROR_H_
