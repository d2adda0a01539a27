/*
 * Words the warnings about configuration lines that are ignored, skipped, cut or doubled.
 * IgnoredLineWarning takes a line apart to find out which key was meant. OutfileWarning puts into
 * words the verdict already reached on an OUTFILE= line, with ReadAs telling what an odd option
 * word does. SameBulletinWarning is for two lines that name one file. The functions only return
 * text and change no settings; an empty warning means that there is nothing to say.
 */
#include "run/configuration_warnings.h"

#include <algorithm>
#include <vector>

#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/printable.h"
#include "listing/bulletin_format.h"

namespace freshet {
namespace {

// Three bytes long; IgnoredLineWarning erases exactly that many.
const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Kept without the "=", so that a key is still recognised when its "=" is missing or stands after
// a blank.
const char* const kKeys[] = {"OUTFILE", "EXCLUDE", "DAYSOLD"};
// A name this close to a key (letters added, dropped or changed) is taken
// for a slip of it; shorter names are too unlike any key to tell.
constexpr size_t kMostSlips = 2;
constexpr size_t kShortestSlip = 4;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// How many letters must be added, dropped or changed to turn a into b.
size_t Slips(const std::string& a, const std::string& b) {
  // This is the edit distance, kept in one row of its table: row[j] is the cost of turning the
  // letters of a taken so far into the first j letters of b. OUTFILES to OUTFILE costs 1; two
  // swapped letters, as in OUTFLIE, cost 2.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is the next column's diagonal, so it must be saved before row[j] is
      // overwritten.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Expects upper case, so that "rem" counts too. REM must stand alone or have a blank after it:
// REMARK does not make a remark.
bool IsRemark(const std::string& upper) {
  std::string text = TrimLeadingBlanks(upper);
  return text.empty() || text[0] == ';' || text[0] == '#' || StartsWith(text, "REM ") ||
         text == "REM";
}

}  // namespace

std::string QuotedLine(const std::string& raw_line) {
  return "\"" + Echo(raw_line) + "\"";
}

std::string IgnoredLineWarning(const std::string& raw_line) {
  const std::string upper = ToUpper(raw_line);
  if (IsRemark(upper)) return "";
  std::string text = upper;
  const bool bom = StartsWith(text, kByteOrderMark);
  // The mark comes off first, since blanks behind it would otherwise not be at the start.
  if (bom) text.erase(0, 3);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  const bool leading_blank = first > 0;
  text.erase(0, first);
  const size_t equals = text.find('=');
  std::string name = text.substr(0, equals);
  // Without "=" the name is the first word: "OUTFILE C:\X.BBS" gives OUTFILE, and the missing "="
  // can be reported.
  if (equals == std::string::npos) name = name.substr(0, name.find_first_of(" \t"));
  // Noted before the loop below removes the blanks it looks for.
  const bool blank_before_equals =
      equals != std::string::npos && !name.empty() && IsBlank(name.back());
  while (!name.empty() && IsBlank(name.back())) name.pop_back();
  const std::string quoted = QuotedLine(raw_line) + " is ignored: ";
  for (const char* key : kKeys) {
    const std::string line_key = std::string(key) + "=";
    // A line with several faults gets one reason, in this order: " OUTFILE =" is told only of the
    // blank in front.
    if (name == key) {
      if (bom) {
        return quoted + "a UTF-8 byte-order mark stands before " + line_key +
               " (save the file without one)";
      }
      if (leading_blank) return quoted + "a blank stands before " + line_key;
      if (blank_before_equals) return quoted + "a blank stands between " + key + " and \"=\"";
      if (equals == std::string::npos) return quoted + "it has no \"=\" after " + key;
    }
  }
  if (name.size() < kShortestSlip) return "";
  for (const char* key : kKeys) {
    // OUTFILES is one slip away and is reported; DAYS lacks three letters of DAYSOLD and gets no
    // warning.
    if (Slips(name, key) <= kMostSlips) {
      return quoted + "it looks like " + std::string(key) + "= but is spelt " + Echo(name);
    }
  }
  return "";
}

namespace {

// What a word of the options does in the bulletin, after "which is": ""
// when it does nothing.
std::string ReadAs(std::string_view word) {
  const OptionEffect effect = EffectOf(word);
  const std::string clear(kClearOption), pause(kPauseOption);
  const std::string starts = "starts with " + std::string(kClearScreenLine);
  const std::string ends = "ends with " + std::string(kPauseLine);
  // Both effects together are tested first, or a word with both would be described by one alone.
  if (effect.clear_first && effect.pause_after) {
    return "read as " + clear + " and " + pause + ": the bulletin " + starts + " and " + ends;
  }
  if (effect.clear_first) return "read as " + clear + ": the bulletin " + starts;
  if (effect.pause_after) return "read as " + pause + ": the bulletin " + ends;
  return "";
}

}  // namespace

std::string OutfileWarning(const OutfileLine& line) {
  switch (line.fate) {
    case OutfileFate::kNoFullPath:
      return "is skipped: the bulletin's name needs a full path (a drive letter, a colon and a "
             "backslash, as C:\\BBS\\NEWFILES.BBS)";
    case OutfileFate::kTooMany:
      return "is skipped: only the first " + std::to_string(kMaximumOutputSpecs) +
             " OUTFILE= lines are written";
    case OutfileFate::kTaken:
      break;
  }
  const std::string& word = line.spec.odd_word;
  // Must come before the test of the first character: a line without an odd word would otherwise
  // be reported as cut at a blank.
  if (word.empty()) return "";
  const std::string read_as = ReadAs(word);
  // A word without a slash is taken for the rest of a name with a blank in it, such as FILES.BBS
  // after C:\NEW.
  if (word[0] != '/') {
    return "is cut at a blank: the bulletin is " + Echo(line.spec.name) + ", and \"" + Echo(word) +
           "\" is taken as an option (a DOS name holds no blank)" +
           (read_as.empty() ? "" : ", " + read_as);
  }
  if (!read_as.empty()) return "has \"" + Echo(word) + "\", which is " + read_as;
  return "has \"" + Echo(word) + "\", which is no option: only " + std::string(kClearOption) +
         " and " + std::string(kPauseOption) + " are";
}

std::string SameBulletinWarning(const OutputSpec& later, const OutputSpec& first,
                                const std::string& host_path) {
  // The line numbers are those that Read put on the specs after ApplyConfigurationLine had added
  // them.
  const std::string first_line = std::to_string(first.line_number);
  return "line " + std::to_string(later.line_number) + ": " + QuotedLine(later.line) +
         " names the bulletin of line " + first_line + ", " + Echo(first.name) + " (" +
         Echo(host_path, kLongestHostPath) + "): it is written once, as line " + first_line +
         " asks";
}

}  // namespace freshet
