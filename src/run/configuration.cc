#include "run/configuration.h"

#include "bbs/day_number.h"
#include "common/basic_text.h"
#include "common/run_failure.h"
#include "console/fatal_report.h"
#include "run/exclude_list.h"
#include "run/screen_plan.h"

namespace freshet {
namespace {

constexpr size_t kKeyLength = 8;
constexpr int32_t kFewestDays = 1;
constexpr int32_t kMostDays = 180;
// The failure number of a value too large to be held.
constexpr int kOverflow = 6;

const char kOutfileKey[] = "OUTFILE=";
const char kExcludeKey[] = "EXCLUDE=";
const char kDaysOldKey[] = "DAYSOLD=";

}  // namespace

void BadFormatReport(Program& p) {
  p.state.step_note = "Configuration file: FRESHET.CFG bad format. See documentation.";
  FatalReport(p, 0);
}

bool ApplyConfigurationLine(const std::string& raw_line, int32_t today, RunState& s) {
  std::string line = ToUpper(raw_line);
  std::string key = line.substr(0, kKeyLength);
  std::string value = TrimLeadingBlanks(line.size() > kKeyLength ? line.substr(kKeyLength) : "");
  if (key == kOutfileKey) {
    if (static_cast<int>(s.output_specs.size()) >= kMaximumOutputSpecs) return true;
    // Only a full path counts: a drive letter, a colon and a backslash first.
    if (value.find(":\\") == 1) s.output_specs.push_back(TrimBlanks(value));
  } else if (key == kExcludeKey) {
    return ParseExcludeList(value, s.excluded_areas);
  } else if (key == kDaysOldKey) {
    int32_t days = 0;
    if (!RoundHalfEven(ReadNumber(value), &days)) throw RuntimeFailure{kOverflow, ""};
    if (days < kFewestDays || days > kMostDays) return false;
    s.cutoff_day = today - days;
    s.cutoff_date_text = DayNumberToText(s.cutoff_day);
  }
  return true;
}

void ReadConfiguration(Program& p) {
  RunState& s = p.state;
  p.screen.Locate(kConfigurationRow);
  p.screen.SetColours(kStepInProgress, 0);
  s.message_text = "Reading Configuration File";
  p.screen.CentreMessage(s.message_text);

  TextInput file(p.machine, s.config_file_name);
  OpenTextFile<TextInput> registered(p.input_file, &file);
  s.output_specs.clear();
  CivilDate date = p.host.Today();
  int32_t today = DayNumberOfDate(date.year, date.month, date.day);
  std::string line;
  while (file.ReadLine(&line)) {
    if (!ApplyConfigurationLine(line, today, s)) BadFormatReport(p);
  }
  file.Close();
  if (s.output_specs.empty()) BadFormatReport(p);
}

}  // namespace freshet
