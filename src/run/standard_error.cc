/*
 * Decides once, at construction, whether standard error is the journal's stream; each write then
 * passes its text on unchanged, or puts the priority in front of every line and hands the whole
 * over in one call.
 */
#include "run/standard_error.h"

#include "common/number_text.h"

namespace freshet {

bool NamesJournalStream(const std::string& journal_stream, const FileIdentity& identity) {
  size_t colon = journal_stream.find(':');
  if (colon == std::string::npos) return false;
  uint64_t device = 0, inode = 0;
  return ReadWholeNumber(std::string_view(journal_stream).substr(0, colon), &device) &&
         ReadWholeNumber(std::string_view(journal_stream).substr(colon + 1), &inode) &&
         device == identity.device && inode == identity.inode;
}

StandardError::StandardError(ErrorStream& host, Environment& environment) : host_(host) {
  std::optional<std::string> stream = environment.GetEnv("JOURNAL_STREAM");
  FileIdentity identity;
  to_journal_ =
      stream && host.ErrorStreamIdentity(&identity).ok() && NamesJournalStream(*stream, identity);
}

void StandardError::Write(Priority priority, const std::string& lines) {
  if (lines.empty()) return;
  if (!to_journal_) {
    host_.WriteError(lines);
    return;
  }
  std::string prefix = "<";
  prefix += std::to_string(static_cast<int>(priority));
  prefix += '>';
  std::string out;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    // Text without a last line end: end becomes the last character. For "ab" that is 1, so both
    // characters are appended and start becomes 2, which ends the loop.
    if (end == std::string::npos) end = lines.size() - 1;
    out += prefix;
    out.append(lines, start, end - start + 1);
    start = end + 1;
  }
  host_.WriteError(out);
}

}  // namespace freshet
