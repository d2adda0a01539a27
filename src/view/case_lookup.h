// Finding a bulletin by its name without regard to case, as the board's DOS
// machine finds names: the bulletins are written as BBS/DISP/NEWFILES.BBS,
// and bbs/disp/newfiles.bbs names them too.
#ifndef FRESHET_VIEW_CASE_LOOKUP_H_
#define FRESHET_VIEW_CASE_LOOKUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "view/viewer_host.h"

namespace freshet {

// True when a and b are one name without regard to case: only the letters a
// to z match their capitals, every other byte only itself.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// The path itself unless it names nothing as given ("No such file or
// directory"). Then the path is
// looked up component by component from its start ("/" or the working
// folder): a component of exactly that spelling wins, otherwise the first
// entry of the folder, in byte order of the names, that equals it without
// regard to case. "." and ".." are kept as they are, as are empty components
// and a trailing "/". Nothing when a component matches no entry (or its
// folder cannot be listed).
std::optional<std::string> FindIgnoringCase(ViewerHost& viewer, const std::string& path);

}  // namespace freshet

#endif  // FRESHET_VIEW_CASE_LOOKUP_H_
