/*
 * Turns one OUTFILE= value into a spec and decides the line's fate. ReadOutfileValue parses first,
 * through ParseOutputSpec, and then weighs the count and the path, so a skipped line has its spec
 * too. The options are judged twice, by substring in EffectOf and by whole word in the loop, so
 * "/CLSX" takes effect and is still reported as odd.
 */
#include "common/output_spec.h"

#include "common/blanks.h"

namespace freshet {
namespace {

constexpr std::string_view kColourMarks[] = {".BBS", ".RIP"};
constexpr std::string_view kRipEnding = ".RIP";
// A full name: a drive letter, then ":\" at the second character.
constexpr std::string_view kDriveRoot = ":\\";
constexpr size_t kDriveRootAt = 1;

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

OptionEffect EffectOf(std::string_view word) {
  return {Holds(word, kClearOption), Holds(word, kPauseOption)};
}

OutputSpec ParseOutputSpec(std::string_view value) {
  OutputSpec spec;
  spec.text = TrimBlanks(value);
  const size_t blank = spec.text.find(' ');
  spec.name = spec.text.substr(0, blank);
  spec.options = blank == std::string::npos ? "" : spec.text.substr(blank);
  // Substring tests over the whole option text, as the bulletins have
  // always been written.
  const OptionEffect effect = EffectOf(spec.options);
  spec.clear_first = effect.clear_first;
  spec.pause_after = effect.pause_after;
  for (std::string_view mark : kColourMarks) spec.colour_codes |= Holds(spec.text, mark);
  // The size test must come first: for a name under four characters the subtraction would wrap and
  // substr would throw.
  spec.rip_header =
      spec.name.size() >= kRipEnding.size() &&
      std::string_view(spec.name).substr(spec.name.size() - kRipEnding.size()) == kRipEnding;
  std::string_view rest = spec.options;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // After the last word find gives npos, so substr takes all that is left and the loop ends on
    // an empty view.
    const std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(word.size());
    if (word != kClearOption && word != kPauseOption) {
      spec.odd_word = std::string(word);
      break;
    }
  }
  return spec;
}

OutfileLine ReadOutfileValue(std::string_view value, size_t taken) {
  OutfileLine line;
  line.spec = ParseOutputSpec(value);
  // The count is tested before the path, so with ten taken a line without a full path is kTooMany.
  if (taken >= static_cast<size_t>(kMaximumOutputSpecs)) {
    line.fate = OutfileFate::kTooMany;
  } else if (value.find(kDriveRoot) != kDriveRootAt) {
    line.fate = OutfileFate::kNoFullPath;
  }
  return line;
}

}  // namespace freshet
