// The command line of freshet-view.
#ifndef FRESHET_VIEW_VIEW_OPTIONS_H_
#define FRESHET_VIEW_VIEW_OPTIONS_H_

#include <string>
#include <vector>

namespace freshet {

enum class ViewFormat { kAnsi, kHtml };

struct ViewOptions {
  ViewFormat format = ViewFormat::kAnsi;
  std::string input_path;
  std::string output_path;  // empty: standard output
  bool show_help = false;
  bool show_version = false;
};

struct ParsedViewOptions {
  bool ok = false;
  std::string error;  // when !ok: what is wrong, one line
  ViewOptions options;
};

// Reads the arguments after the program name. "--help" and "--version" end
// the reading: nothing after them is looked at and no file is needed.
ParsedViewOptions ParseViewOptions(const std::vector<std::string>& args);

// The text of --help.
std::string ViewUsageText();

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_OPTIONS_H_
