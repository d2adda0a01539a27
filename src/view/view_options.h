// The command line of freshet-view.
#ifndef FRESHET_VIEW_VIEW_OPTIONS_H_
#define FRESHET_VIEW_VIEW_OPTIONS_H_

#include <string>
#include <vector>

namespace freshet {

enum class ViewFormat { kAnsi, kHtml };

// --color=WHEN: when the terminal text gets escape sequences.
enum class ViewColor {
  kAuto,    // only on a terminal that takes them (the default)
  kAlways,  // wherever the text goes, whatever the environment says
  kNever,   // nowhere
};

struct ViewOptions {
  ViewFormat format = ViewFormat::kAnsi;
  ViewColor color = ViewColor::kAuto;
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
// "--color" alone is "--color=always"; the last one given counts. It is
// for terminal text: with "--html" it is refused.
ParsedViewOptions ParseViewOptions(const std::vector<std::string>& args);

// The text of --help.
std::string ViewUsageText();

}  // namespace freshet

#endif  // FRESHET_VIEW_VIEW_OPTIONS_H_
