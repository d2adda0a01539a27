/*
 * Turns the lines of the configuration file into Settings: the bulletins to write, the excluded
 * areas and the cut-off day. ReadConfiguration shows the step on the screen and hands over to
 * Read, which opens the file and passes it line by line to ApplyConfigurationLine. That function
 * judges one line by itself; Read adds what needs the whole file, namely line numbers, the limit
 * on warnings and the checks for a missing DAYSOLD= or OUTFILE= line. The first failure ends the
 * reading, and BadFormat gives it the common report.
 */
#include "run/configuration.h"

#include "bbs/day_number.h"
#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/number_text.h"
#include "common/printable.h"
#include "console/screen_plan.h"
#include "dos/text_files.h"
#include "run/configuration_warnings.h"
#include "run/exclude_list.h"

namespace freshet {
namespace {

// Each key with its "=" is eight characters long, so one cut at this length serves all three. A
// blank before the key or before the "=" shifts the text, and the comparison fails.
constexpr size_t kKeyLength = 8;
constexpr int32_t kFewestDays = 1;
constexpr int32_t kMostDays = 180;

const char kOutfileKey[] = "OUTFILE=";
const char kExcludeKey[] = "EXCLUDE=";
const char kDaysOldKey[] = "DAYSOLD=";
const char kWhat[] = "configuration file";

Status BadLine(const std::string& reason) {
  return Status::Fatal(FailureNumber::kNone, Problem::Found(kWhat, reason));
}

// Any failure while the file is read ends in the bad-format report; the
// problem keeps what it was about.
Status BadFormat(Status failure) {
  // Even an overflow, which ApplyConfigurationLine reports with its own failure number, leaves
  // here without one.
  return Status::Fatal(FailureNumber::kNone, failure.problem()).InStep(kBadFormatNote);
}

// The warnings of one file: the first kMostConfigurationWarnings as they
// come, the rest only counted, so that neither standard error nor memory
// grows with the file.
class Warnings {
 public:
  Warnings(std::string named, std::vector<std::string>* out)
      : named_(std::move(named)), out_(out) {}
  void Add(const std::string& text) {
    // The limit counts what the caller's vector already holds, not only what this object added.
    // Finish goes past it by one line.
    if (out_->size() < kMostConfigurationWarnings) {
      out_->push_back(named_ + ": " + text);
    } else {
      ++unsaid_;
    }
  }
  // The line that counts the warnings left unsaid, when there are any.
  void Finish() {
    if (unsaid_ == 0) return;
    out_->push_back(named_ + ": " + WithThousands(unsaid_) + " more " +
                    (unsaid_ == 1 ? "warning is" : "warnings are") + " not shown; the first " +
                    std::to_string(kMostConfigurationWarnings) + " are above");
  }

 private:
  std::string named_;
  std::vector<std::string>* out_;
  int64_t unsaid_ = 0;
};

Status Read(DosMachine& machine, const std::string& config_file_name, int32_t today,
            Settings& settings, std::vector<std::string>* warnings);

}  // namespace

Status ApplyConfigurationLine(const std::string& raw_line, int32_t today, Settings& settings,
                              std::string* warning, bool* days_old) {
  std::string ignored_warning;
  // The rest of the function writes through the pointer without asking, so a caller who wants no
  // warning gets a local string.
  if (warning == nullptr) warning = &ignored_warning;
  warning->clear();
  std::string line = ToUpper(raw_line);
  std::string key = line.substr(0, kKeyLength);
  // substr throws when it starts past the end, so a line shorter than a key gets an empty value.
  std::string value = TrimLeadingBlanks(line.size() > kKeyLength ? line.substr(kKeyLength) : "");
  if (key == kOutfileKey) {
    // The number of bulletins so far is what lets a line beyond the maximum be skipped; that gives
    // a warning and leaves the status ok.
    OutfileLine outfile = ReadOutfileValue(value, settings.output_specs.size());
    std::string why = OutfileWarning(outfile);
    if (!why.empty()) *warning = QuotedLine(raw_line) + " " + why;
    if (outfile.fate == OutfileFate::kTaken) {
      settings.output_specs.push_back(std::move(outfile.spec));
    }
  } else if (key == kExcludeKey) {
    std::string why;
    if (!ParseExcludeList(value, settings.excluded_areas, &why)) {
      return BadLine(Echo(TrimBlanks(raw_line)) + ": " + why);
    }
  } else if (key == kDaysOldKey) {
    if (days_old != nullptr) *days_old = true;
    const std::string number = TrimBlanks(value);
    // Only the first character is checked: "abc" and an empty value stop here, "6.5days" goes on,
    // and "-14" is left to the range check.
    if (number.empty() || std::string("0123456789+-.").find(number[0]) == std::string::npos) {
      return BadLine(Echo(TrimBlanks(raw_line)) +
                     ": not a number (DAYSOLD= takes the days, 1 to 180)");
    }
    int32_t days = 0;
    // A half goes to the even neighbour, and the range is checked after that: 180.5 becomes 180
    // and passes, 7.5 becomes 8, 0.5 becomes 0 and is refused.
    if (!RoundHalfEven(ReadNumber(value), &days)) {
      return Status::Fatal(
          FailureNumber::kOverflow,
          Problem::Found(kWhat, Echo(TrimBlanks(raw_line)) + ": too large a number"));
    }
    if (days < kFewestDays || days > kMostDays) {
      return BadLine(Echo(TrimBlanks(raw_line)) + ": not between " + std::to_string(kFewestDays) +
                     " and " + std::to_string(kMostDays));
    }
    // Today 46374 with DAYSOLD=14 gives 46360. Both fields are overwritten together, so the last
    // of several DAYSOLD= lines wins.
    settings.cutoff_day = today - days;
    settings.cutoff_date_text = DayNumberToText(settings.cutoff_day);
  } else {
    *warning = IgnoredLineWarning(raw_line);
  }
  return Status::Ok();
}

Status ReadConfiguration(DosMachine& machine, ConsoleScreen& screen,
                         const std::string& config_file_name, int32_t today, Settings& settings,
                         std::vector<std::string>* warnings) {
  screen.Locate(kConfigurationRow);
  screen.SetColours(kStepInProgress, kBackground);
  std::string message_text = "Reading Configuration File";
  screen.CentreMessage(message_text);
  return Read(machine, config_file_name, today, settings, warnings);
}

namespace {

Status Read(DosMachine& machine, const std::string& config_file_name, int32_t today,
            Settings& settings, std::vector<std::string>* warnings) {
  TextInput file(machine);
  Status status = file.Open(config_file_name, kWhat);
  if (!status.ok()) return BadFormat(std::move(status));
  // With the list cleared here, the check for an empty one at the end sees the bulletins of this
  // file alone.
  settings.output_specs.clear();
  settings.shown_as = "configuration file " + config_file_name + " (" + file.host_path() + ")";
  Warnings said(settings.shown_as, warnings);
  std::string line, warning;
  bool days_old = false;
  for (int number = 1;; ++number) {
    bool got = false;
    status = file.ReadLine(&line, &got);
    if (!status.ok()) return BadFormat(std::move(status));
    if (!got) break;
    // ApplyConfigurationLine does not know the line's number. A list that has grown shows that
    // this line added a bulletin, and its number and text are then put on it; SameBulletinWarning
    // quotes them.
    const size_t taken = settings.output_specs.size();
    status = ApplyConfigurationLine(line, today, settings, &warning, &days_old);
    if (settings.output_specs.size() > taken) {
      settings.output_specs.back().line_number = number;
      settings.output_specs.back().line = line;
    }
    if (!warning.empty()) said.Add("line " + std::to_string(number) + ": " + warning);
    if (!status.ok()) {
      // The count of unsaid warnings is due before this early return too, or it would be lost.
      said.Finish();
      Problem problem = status.problem();
      problem.dos_name = config_file_name;
      problem.host_path = file.host_path();
      problem.reason = "line " + std::to_string(number) + ": " + problem.reason;
      return BadFormat(std::move(status.WithProblem(std::move(problem))));
    }
  }
  file.Close();
  // Known only after the last line. When the limit is already reached, this warning is merely
  // counted.
  if (!days_old) {
    said.Add(
        "no DAYSOLD= line, so every upload in the file database is listed (DAYSOLD=14 lists the "
        "last 14 days)");
  }
  said.Finish();
  // Also true when the file has OUTFILE= lines but every one of them was skipped.
  if (settings.output_specs.empty()) {
    Problem none = Problem::Found(
        kWhat, "no OUTFILE= line with a full path (a drive letter, a colon and a backslash)");
    none.dos_name = config_file_name;
    none.host_path = file.host_path();
    return BadFormat(Status::Fatal(FailureNumber::kNone, std::move(none)));
  }
  return Status::Ok();
}

}  // namespace

}  // namespace freshet
