// Fuzzes the configuration file: the input is split into lines as the
// program reads its text files and every line goes through
// ApplyConfigurationLine; the whole input is also read as an exclusion list.
// The results must stay within what a configuration can hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/run_state.h"
#include "run/configuration.h"
#include "run/exclude_list.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

constexpr char kLineEnd = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = 0x1A;
constexpr int32_t kMostDays = 180;
constexpr size_t kDateTextLength = 8;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Every flag is 0 or 255, and area 0 has no flag.
void CheckAreas(const ExcludedAreas& areas) {
  if (areas[0] != 0) Fault("area 0 marked");
  for (uint8_t flag : areas) {
    if (flag != 0 && flag != kAreaExcluded) Fault("a flag that is neither 0 nor 255");
  }
}

void CheckState(const Settings& state, int32_t today) {
  if (state.output_specs.size() > static_cast<size_t>(kMaximumOutputSpecs)) {
    Fault("more than ten bulletins");
  }
  for (const OutputSpec& output : state.output_specs) {
    const std::string& spec = output.text;
    if (spec.size() < 3 || spec.compare(1, 2, ":\\") != 0) Fault("a bulletin without a full path");
    if (spec.back() == ' ' || spec.front() == ' ') Fault("a bulletin spec with blanks at an end");
  }
  if (state.cutoff_date_text.empty()) {
    if (state.cutoff_day != 0) Fault("a cut-off day without its date text");
  } else {
    if (state.cutoff_day < today - kMostDays || state.cutoff_day > today - 1) {
      Fault("a cut-off day outside 1 to 180 days back");
    }
    if (state.cutoff_date_text.size() != kDateTextLength) Fault("a cut-off date text not mm/dd/yy");
  }
}

}  // namespace
}  // namespace freshet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace freshet;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int32_t today = kTestToday;

  // A Ctrl-Z ends the file; a line ends at LF, a CR right before it is not
  // part of the line.
  std::string_view text = input.substr(0, input.find(kEndOfFile));
  Settings state;
  while (!text.empty()) {
    size_t end = text.find(kLineEnd);
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == kCarriageReturn) {
      line.remove_suffix(1);
    }
    // A line in error (or a DAYSOLD number too large to be held): the file
    // is refused.
    if (!ApplyConfigurationLine(std::string(line), today, state).ok()) break;
    CheckState(state, today);
  }
  CheckAreas(state.excluded_areas);

  ExcludedAreas areas{};
  ParseExcludeList(input, areas);
  CheckAreas(areas);
  return 0;
}
