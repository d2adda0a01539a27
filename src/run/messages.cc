/*
 * Turns the results of a run into text for the sysop: failure, warning and summary lines, and the
 * longer report of a check. The one-line messages all end in Line, which escapes the text and adds
 * the prefix and the line end, so the code before it may join raw names. The warning builders
 * return bare text, which WarningLine or CheckReport can finish. CheckReport has many lines and
 * cannot go through Line, so it escapes its parts as it adds them. Nothing here prints or keeps
 * state: each function works from its arguments alone.
 */
#include "run/messages.h"

#include <cerrno>
#include <cstdio>

#include "common/printable.h"

namespace freshet {
namespace {

const char kPrefix[] = "freshet: ";
const char kDrivesUnset[] = "FRESHET_DRIVES is not set, so drive C: is the host's root folder /";

// The line end is added after Printable has run, so a line end inside a file name is escaped and
// cannot split the message in two.
std::string Line(const std::string& text) {
  return kPrefix + Printable(text) + "\n";
}

// Parts of a line, each after the one before and ": ".
void Append(std::string* text, const std::string& part) {
  // An empty part leaves no stray ": " behind, so callers may pass fields without testing them
  // first.
  if (part.empty()) return;
  if (!text->empty()) *text += ": ";
  *text += part;
}

// A line of a name that was not found or of a file that could not be
// opened: where FRESHET_DRIVES is the likely slip.
bool NotFoundOrNotOpened(const Problem& problem) {
  // The action is matched by its exact words: rewording it where the Problem is made would
  // silently drop the FRESHET_DRIVES hint. ENOTDIR counts too, as it means that a folder on the
  // path is something else, which a wrong drive root can also cause.
  return problem.action == "cannot find" || problem.action == "cannot open" ||
         problem.host_error == HostError::NoSuchFile() ||
         problem.host_error == HostError::FromErrno(ENOTDIR);
}

}  // namespace

std::string FailureLine(const Problem& problem, const FailureContext& context) {
  std::string text = problem.action;
  if (!problem.what.empty()) text += (text.empty() ? "" : " ") + problem.what;
  const std::string host_path = Echo(problem.host_path, kLongestHostPath);
  if (!problem.dos_name.empty()) {
    Append(&text, Echo(problem.dos_name) + (host_path.empty() ? "" : " (" + host_path + ")"));
  } else {
    // Without a DOS name the host path stands alone, not in parentheses; if both are empty,
    // nothing is added.
    Append(&text, host_path);
  }
  // The program's own reason comes before the host's, and a problem that has both shows both.
  Append(&text, problem.reason);
  if (!problem.host_error.ok()) Append(&text, problem.host_error.Reason());
  if (context.drives_unset && NotFoundOrNotOpened(problem))
    text += std::string("; ") + kDrivesUnset;
  if (!context.running_as.empty()) text += " (running as " + context.running_as + ")";
  return Line(text);
}

std::string MessageLine(const std::string& text) {
  return Line(text);
}

Problem ScreenNotWritten(HostError error) {
  // Filled by position, and all but the error are strings, so two of them swapped would still
  // compile.
  return {"cannot write", "the screen to standard output", "", "", error, ""};
}

// The promise in this text rests on each bulletin being synced under a temporary name and then
// renamed into place; writing one in place would make it untrue.
Problem Interrupted(const std::string& signal_name) {
  return Problem::Said("interrupted by " + signal_name +
                       "; every bulletin is the old one or a complete new one");
}

std::string WarningLine(const std::string& text) {
  return Line("warning: " + text);
}

std::string AttributesNotKept(const std::string& dos_name, const std::string& host_path,
                              const AttributeCopy& kept) {
  // At least one of the two must be lost, or the sentence has a gap. With owner 1000 and group 100
  // both lost, this becomes "owner (user id 1000) and group (group id 100)".
  std::string lost;
  if (!kept.owner_kept) lost = "owner (user id " + std::to_string(kept.owner) + ")";
  if (!kept.group_kept) {
    lost += (lost.empty() ? "" : " and ") + std::string("group (group id ") +
            std::to_string(kept.group) + ")";
  }
  std::string text = dos_name + " (" + host_path + "): the new file could not keep the old one's " +
                     lost + ", so it has this run's";
  if (!kept.why.ok()) text += ": " + kept.why.Reason();
  return text;
}

namespace {

// Why the output `of` cannot be written: the program's reason and the
// host's, or what could not be done when neither is known; a failure of
// another file that it needs (its RIP header) names that file first.
std::string WhyNot(const Problem& problem, const std::string& of) {
  std::string why;
  // A problem with the output itself is not named again, because CheckReport has already begun the
  // line with that name.
  if (!problem.dos_name.empty() && problem.dos_name != of) {
    why = problem.action + " " + problem.what + " " + Echo(problem.dos_name);
  }
  Append(&why, problem.reason);
  if (!problem.host_error.ok()) Append(&why, problem.host_error.Reason());
  // The bare action is the last resort, so the report never ends in "cannot be written: " with
  // nothing after it.
  return why.empty() ? problem.action : why;
}

}  // namespace

std::string CheckReport(const std::vector<CheckedOutput>& outputs,
                        const std::vector<std::string>& warnings, bool would_succeed,
                        const FailureContext& context) {
  std::string out;
  for (const CheckedOutput& o : outputs) {
    const WrittenBulletin& b = o.file;
    out += Printable(b.dos_name);
    if (!b.host_path.empty()) out += " (" + Printable(b.host_path) + ")";
    switch (o.verdict) {
      case CheckedOutput::Verdict::kWritten:
        // A new file of 512 bytes with one upload gives ": would be created, 512 bytes, 1 upload
        // listed".
        out += std::string(": would be ") + (b.replaces ? "replaced" : "created") + ", " +
               WithThousands(static_cast<int64_t>(b.bytes)) + " bytes, " +
               WithThousands(b.uploads) + (b.uploads == 1 ? " upload" : " uploads") + " listed";
        break;
      case CheckedOutput::Verdict::kFails:
        out += ": cannot be written: " + Printable(WhyNot(o.problem, b.dos_name));
        if (!context.running_as.empty()) out += " (running as " + context.running_as + ")";
        break;
      case CheckedOutput::Verdict::kNotReached:
        out += ": would be left as it is: the run stops before it";
        break;
    }
    out += "\n";
  }
  for (const std::string& warning : warnings) out += "warning: " + Printable(warning) + "\n";
  // Failure is tested first, so a run that would fail says so even when there are warnings, which
  // are still listed above.
  if (!would_succeed) {
    out += "The run would fail (standard error says why); nothing was written.\n";
  } else if (warnings.empty()) {
    out += "The check found nothing wrong; nothing was written.\n";
  } else {
    // A run would succeed, but not as the sysop may have meant it.
    out += "The run would succeed, with " + WithThousands(static_cast<int64_t>(warnings.size())) +
           (warnings.size() == 1 ? " warning" : " warnings") + " above; nothing was written.\n";
  }
  return out;
}

std::string LeftOutWarning(const UploadList& uploads, int64_t largest_heap) {
  if (uploads.left_out == 0) return "";
  const int64_t listed = uploads.stored;
  // When left_out_complete is false the count is only a lower bound, hence "at least". With 500
  // stored and 20 left out, the text starts "the bulletins list 500 uploads; at least 20 more new
  // uploads".
  std::string text = "the bulletins list " + WithThousands(listed) + " uploads; " +
                     (uploads.left_out_complete ? "" : "at least ") +
                     WithThousands(uploads.left_out) +
                     " more new uploads in ALLFILES.DAT are left out, because the record store ";
  text += uploads.store_full
              ? "is full"
              : "holds at most " + WithThousands(uploads.store_capacity) + " entries";
  text += ". A larger FRESHET_HEAP (up to " + std::to_string(largest_heap) +
          "), a smaller DAYSOLD or more EXCLUDE= areas make room";
  return text;
}

std::string UnreadPastReachWarning(const UploadList& uploads) {
  // The test is on bytes, not records, so an unread tail is reported whatever the record count
  // says.
  if (uploads.unread_bytes == 0) return "";
  const auto records = static_cast<int64_t>(uploads.unread_records);
  return "ALLFILES.DAT is " + WithThousands(static_cast<int64_t>(uploads.database_bytes)) +
         " bytes, more than a DOS file position reaches (4 GiB): its last " +
         WithThousands(static_cast<int64_t>(uploads.unread_bytes)) + " bytes (" +
         WithThousands(records) + (records == 1 ? " record" : " records") +
         ") were left unread, and no upload in them is listed";
}

std::string SummaryLine(const UploadList& uploads, const std::vector<WrittenBulletin>& written,
                        const std::vector<std::string>& left, int64_t milliseconds, bool check) {
  const int64_t listed = uploads.stored;
  // New uploads are the listed and the left out together: 500 stored and 20 left out read as "520
  // new uploads, 500 listed, 20 left out".
  std::string text = "read " + WithThousands(uploads.records_read) + " records; " +
                     WithThousands(listed + uploads.left_out) + " new uploads, " +
                     WithThousands(listed) + " listed, " + WithThousands(uploads.left_out) +
                     " left out; " + (check ? "would write " : "wrote ");
  for (size_t i = 0; i < written.size(); ++i) {
    if (i > 0) text += ", ";
    text += written[i].dos_name + " (" + written[i].host_path + ")";
  }
  if (written.empty()) text += "nothing";
  // A check writes nothing, so it has no outputs left as they were, and the list is ignored.
  if (!check && !left.empty()) {
    text += left.size() == 1 ? "; left as it was: " : "; left as they were: ";
    for (size_t i = 0; i < left.size(); ++i) text += (i > 0 ? ", " : "") + left[i];
  }
  // Room for any int64_t: at most a sign, 16 digits, the point, 3 decimals and the closing null,
  // 22 bytes. 1234 milliseconds print as "1.234".
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(milliseconds) / 1000.0);
  text += "; " + std::string(seconds) + " s";
  return Line(text);
}

}  // namespace freshet
