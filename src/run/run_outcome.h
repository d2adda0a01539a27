// How one run ended, read once at its end.
//
// The failures of a run in the order they came: the one that ended the
// bulletins' run (whose report the screen shows), then those that did not
// stop the run (the web page, the feed, the screen itself, a signal), each
// with its one line on standard error. A run without any succeeded.
#ifndef FRESHET_RUN_RUN_OUTCOME_H_
#define FRESHET_RUN_RUN_OUTCOME_H_

#include <algorithm>
#include <utility>
#include <vector>

#include "common/status.h"
#include "run/command_line.h"

namespace freshet {

class RunOutcome {
 public:
  // Adds a failure; an Ok status adds nothing.
  void Add(Status status) {
    if (!status.ok()) failures_.push_back(std::move(status));
  }

  bool ok() const { return failures_.empty(); }
  const std::vector<Status>& failures() const { return failures_; }
  // The report that the screen shows: the first failure's (none when that
  // one has none, or there is no failure).
  Report report() const { return ok() ? Report() : failures_.front().report(); }
  // A refused run (Status::Refused) ends as a refused option does.
  int exit_status() const {
    if (ok()) return kExitSuccess;
    const bool refused = std::any_of(failures_.begin(), failures_.end(),
                                     [](const Status& s) { return s.refused(); });
    return refused ? kExitUsage : kExitFailure;
  }

 private:
  std::vector<Status> failures_;
};

}  // namespace freshet

#endif  // FRESHET_RUN_RUN_OUTCOME_H_
