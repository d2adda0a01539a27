// How a line of a DOS text file ends.
#ifndef FRESHET_DOS_TEXT_LINE_H_
#define FRESHET_DOS_TEXT_LINE_H_

#include <string_view>

namespace freshet {

// CR LF, as every line the run writes ends. A reader takes a bare LF as a
// line end too, and drops the CR before it.
inline constexpr std::string_view kTextLineEnd = "\r\n";

}  // namespace freshet

#endif  // FRESHET_DOS_TEXT_LINE_H_
