#include "run/messages.h"

namespace freshet {
namespace {

const char kPrefix[] = "freshet: ";

std::string Line(const std::string& text) {
  return kPrefix + Printable(text) + "\n";
}

}  // namespace

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ProblemLine(const Problem& problem) {
  std::string text = problem.action.empty() ? problem.what : problem.action + " " + problem.what;
  if (!problem.dos_name.empty()) {
    text += ": " + problem.dos_name;
    if (!problem.host_path.empty()) text += " (" + problem.host_path + ")";
  } else if (!problem.host_path.empty()) {
    text += ": " + problem.host_path;
  }
  std::string reason = problem.reason;
  if (!problem.host_error.ok()) {
    reason += (reason.empty() ? "" : ": ") + problem.host_error.Reason();
  }
  if (!reason.empty()) text += ": " + reason;
  return Line(text);
}

std::string ScreenNotWrittenLine(HostError error) {
  return Line("cannot write the screen to standard output: " + error.Reason());
}

std::string InterruptedLine(const std::string& signal_name) {
  return Line("interrupted by " + signal_name +
              "; every bulletin is the old one or a complete new one");
}

std::string WarningLine(const std::string& text) {
  return Line("warning: " + text);
}

}  // namespace freshet
