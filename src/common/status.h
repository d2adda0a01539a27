// How a step of the run ended.
//
// A step that did its work returns Status::Ok(). A step that failed returns
// the report that the failure leads to, and what the failure was about: the
// DOS name, the host path it led to and the host's reason, or the program's
// own reason when no host call failed. The run shows the report on the
// screen and the problem on standard error; no step ends the run itself.
#ifndef FRESHET_COMMON_STATUS_H_
#define FRESHET_COMMON_STATUS_H_

#include <cstdint>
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
};

class Status {
 public:
  enum class Kind {
    kOk,
    // A machine service returned a result code above 0: the "ECode error:"
    // report.
    kResultCode,
    // The fatal report, with a failure number (FailureNumber::kNone for a
    // failure that the program found itself); its context line comes from the
    // run's failure and step notes.
    kFatal,
    // The step has shown its own message on the screen; the run ends at once.
    kShown,
  };

  static Status Ok() { return Status(); }
  static Status ResultCode(int16_t code, Problem problem) {
    return Status(Kind::kResultCode, code, FailureNumber::kNone, std::move(problem));
  }
  static Status Fatal(FailureNumber number, Problem problem) {
    return Status(Kind::kFatal, 0, number, std::move(problem));
  }
  static Status Shown(Problem problem) {
    return Status(Kind::kShown, 0, FailureNumber::kNone, std::move(problem));
  }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  int16_t result_code() const { return result_code_; }
  // The element that the "ECode error:" report names: the element number of
  // the upload that the step was at when its code came back (1 when it was
  // at none).
  int32_t element() const { return element_; }
  Status& AtElement(int32_t element) {
    element_ = element;
    return *this;
  }
  FailureNumber failure_number() const { return failure_number_; }
  const Problem& problem() const { return problem_; }
  Problem& problem() { return problem_; }

 private:
  Status() = default;
  Status(Kind kind, int16_t code, FailureNumber number, Problem problem)
      : kind_(kind), result_code_(code), failure_number_(number), problem_(std::move(problem)) {}

  Kind kind_ = Kind::kOk;
  int16_t result_code_ = 0;
  int32_t element_ = 1;
  FailureNumber failure_number_ = FailureNumber::kNone;
  Problem problem_;
};

}  // namespace freshet

#endif  // FRESHET_COMMON_STATUS_H_
