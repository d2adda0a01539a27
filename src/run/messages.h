// What the run tells the sysop on standard error, in the form Unix tools
// use: one line for each thing that needs the sysop, nothing after a clean
// run (unless a summary is asked for).
#ifndef FRESHET_RUN_MESSAGES_H_
#define FRESHET_RUN_MESSAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/host_error.h"
#include "common/number_text.h"
#include "common/run_state.h"
#include "common/status.h"
#include "platform/file_info.h"

namespace freshet {

// What every failure line of a run says besides its problem.
struct FailureContext {
  // FRESHET_DRIVES is unset or empty, so drive C: is the host's root
  // folder: a line of a name not found or a file not opened says so.
  bool drives_unset = false;
  // The account that the run switched to ("" when it switched to none): the
  // line ends with "(running as NAME)".
  std::string running_as;
};

// "freshet: cannot open ALLFILES.DAT: C:\WILDCAT\ALLFILES.DAT
// (/srv/bbs/c/WILDCAT/ALLFILES.DAT): No such file or directory": what failed,
// the DOS name and the host path it led to, and the reason; then what the
// context adds. Every byte outside printable ASCII is shown as \xNN, the
// DOS name is cut at kLongestEcho characters and the host path at
// kLongestHostPath.
std::string FailureLine(const Problem& problem, const FailureContext& context = {});

// "freshet: " and the text, every byte outside printable ASCII shown as
// \xNN, and a line end.
std::string MessageLine(const std::string& text);

// The screen could not be written to standard output.
Problem ScreenNotWritten(HostError error);

// A signal ended the run.
Problem Interrupted(const std::string& signal_name);

// A warning that does not end the run.
std::string WarningLine(const std::string& text);

// What a replaced bulletin could not keep of the old one's owner and group
// (a warning's text).
std::string AttributesNotKept(const std::string& dos_name, const std::string& host_path,
                              const AttributeCopy& kept);

// A bulletin that the run wrote: its DOS name and where it went.
struct WrittenBulletin {
  std::string dos_name;
  std::string host_path;
  // What a check says of it: whether a file is there to replace, its size,
  // the uploads it lists.
  bool replaces = false;
  uint64_t bytes = 0;
  int64_t uploads = 0;
};

// The uploads that the store could not take, with what can be done (a
// warning's text); "" when none were left out. largest_heap is FRESHET_HEAP's largest useful value.
std::string LeftOutWarning(const UploadList& uploads, int64_t largest_heap);

// ALLFILES.DAT going on past the reach of a DOS file position (4 GiB): how
// much of it was left unread (a warning's text); "" when it was read to its
// end.
std::string UnreadPastReachWarning(const UploadList& uploads);

// The --verbose summary of a run (of a check: what it would write); left
// names the outputs that a failed run left as they were.
std::string SummaryLine(const UploadList& uploads, const std::vector<WrittenBulletin>& written,
                        const std::vector<std::string>& left, int64_t milliseconds,
                        bool check = false);

// What a check found of one output (a bulletin, the web page, the feed).
struct CheckedOutput {
  enum class Verdict {
    kWritten,     // it would be written: file says how
    kFails,       // it cannot be written: problem says why
    kNotReached,  // an earlier bulletin stops the run before it
  };
  Verdict verdict = Verdict::kWritten;
  // Its names (the DOS name, or "web page"; its host path) and, when it
  // would be written, whether it replaces a file, its size and uploads.
  WrittenBulletin file;
  Problem problem;
};

// What --check prints on standard output: each output in the run's order,
// with what would become of it (created or replaced, its size and its
// uploads; why it cannot be written, with whom the run runs as; or that the
// run stops before it), every warning, and whether the run would succeed.
std::string CheckReport(const std::vector<CheckedOutput>& outputs,
                        const std::vector<std::string>& warnings, bool would_succeed,
                        const FailureContext& context = {});

}  // namespace freshet

#endif  // FRESHET_RUN_MESSAGES_H_
