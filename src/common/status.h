// How a step of the run ended.
//
// A step that did its work returns Status::Ok(). A step that failed returns
// everything the end of the run shows of the failure, made where it
// happened: the report on the screen (which one, its context line, its
// failure number or its result code and element) and the problem on
// standard error (the DOS name, the host path it led to and the host's
// reason, or the program's own reason when no host call failed). No step
// ends the run itself, and no step leaves anything elsewhere for the report
// to find.
#ifndef FRESHET_COMMON_STATUS_H_
#define FRESHET_COMMON_STATUS_H_

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "common/failure_codes.h"
#include "common/host_error.h"

namespace freshet {

// What a failure was about, in the host's terms.
struct Problem {
  std::string action;     // what could not be done: "cannot open", "cannot write"
  std::string what;       // the file's part in the run: "ALLFILES.DAT", "bulletin"
  std::string dos_name;   // C:\WILDCAT\ALLFILES.DAT
  std::string host_path;  // /srv/bbs/c/WILDCAT/ALLFILES.DAT
  HostError host_error;   // the host's reason, when a host call failed
  std::string reason;     // the program's own reason, when none did

  // A problem that the program found itself.
  static Problem Found(std::string what, std::string reason) {
    return {"", std::move(what), "", "", HostError(), std::move(reason)};
  }
  // A problem said in one sentence of the program's own.
  static Problem Said(std::string sentence) { return Found("", std::move(sentence)); }
};

// The report that a failure ends the run in, on the screen's bottom rows.
struct Report {
  enum class Kind {
    // No report: the screen stays as the run left it. So end a step that
    // has shown its own message ("Unable to use Setmem"), a run that did not
    // start, the web page and the feed (written after the bulletins, whose
    // run alone the screen shows) and a signal.
    kNone,
    // The fatal report: the context line, then by the failure number the
    // traceback and please-write-down lines, or the disk-failure lines.
    kFatal,
    // "ECode error: N, Element: E", at once.
    kResultCode,
  };
  Kind kind = Kind::kNone;
  // kFatal: the context line ("" shows none), and the failure number
  // (FailureNumber::kNone for a failure that the program found itself).
  std::string context;
  FailureNumber failure_number = FailureNumber::kNone;
  // kResultCode: the machine service's code, and the element of the upload
  // that the step was at when it came back (1 when it was at none).
  int16_t result_code = 0;
  int32_t element = 1;
};

class Status {
 public:
  static Status Ok() { return Status(); }
  // The fatal report with a failure number; its context line is the step's
  // (InStep), or one that the failure names itself (InStep too, first).
  static Status Fatal(FailureNumber number, Problem problem) {
    Report report;
    report.kind = Report::Kind::kFatal;
    report.failure_number = number;
    return Status(std::move(report), std::move(problem));
  }
  // A machine service returned a result code above 0: the "ECode error:"
  // report.
  static Status ResultCode(int16_t code, Problem problem) {
    Report report;
    report.kind = Report::Kind::kResultCode;
    report.result_code = code;
    return Status(std::move(report), std::move(problem));
  }
  // A failure without a report of its own (see Report::Kind::kNone).
  static Status Unreported(Problem problem) { return Status(Report(), std::move(problem)); }
  // What the command line asks for cannot be done, and was found so before
  // anything was written (two outputs that are one file): no report, and the
  // run ends as a refused option does.
  static Status Refused(Problem problem) {
    Status status = Unreported(std::move(problem));
    status.failure_->refused = true;
    return status;
  }

  // Names the fatal report's context line, unless the failure has named its
  // own already: a step says what the report shows of every failure in it,
  // a failure that has a text of its own keeps that. Nothing for an Ok
  // status or another report.
  Status& InStep(const std::string& context) {
    if (failure_ && failure_->report.kind == Report::Kind::kFatal &&
        failure_->report.context.empty()) {
      failure_->report.context = context;
    }
    return *this;
  }
  // The element that the "ECode error:" report names (an Ok status shows no
  // report: nothing).
  Status& AtElement(int32_t element) {
    if (failure_) failure_->report.element = element;
    return *this;
  }

  bool ok() const { return !failure_.has_value(); }
  bool refused() const { return failure_ && failure_->refused; }
  // A failure's report and problem; an Ok status has no report and an empty
  // problem.
  const Report& report() const { return failure_ ? failure_->report : NoFailure().report; }
  const Problem& problem() const { return failure_ ? failure_->problem : NoFailure().problem; }
  // Says a failure's problem otherwise (nothing for an Ok status).
  Status& WithProblem(Problem problem) {
    if (failure_) failure_->problem = std::move(problem);
    return *this;
  }

 private:
  struct Failure {
    Report report;
    Problem problem;
    bool refused = false;
  };
  static const Failure& NoFailure() {
    static const Failure none;
    return none;
  }

  // An Ok status holds nothing: it costs next to nothing to make, which
  // counts where one is returned for each line of a bulletin. (Not
  // "= default": Status() would then zero the whole room of a failure
  // first.)
  Status() {}
  Status(Report report, Problem problem)
      : failure_(Failure{std::move(report), std::move(problem)}) {}

  std::optional<Failure> failure_;
};

// Nothing in the run throws but memory running out: a fault inside the
// program (failure 51), whose problem says what it was.
inline Status InternalFault(const std::exception& e) {
  const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
  return Status::Fatal(FailureNumber::kInternal,
                       Problem::Found("the program", memory ? "Out of memory" : e.what()));
}

}  // namespace freshet

#endif  // FRESHET_COMMON_STATUS_H_
