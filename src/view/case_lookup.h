// Finding a bulletin by its name without regard to case, as the board's DOS
// machine finds names: the bulletins are written as BBS/DISP/NEWFILES.BBS,
// and bbs/disp/newfiles.bbs names them too.
#ifndef FRESHET_VIEW_CASE_LOOKUP_H_
#define FRESHET_VIEW_CASE_LOOKUP_H_

#include <optional>
#include <string>

#include "view/viewer_host.h"

namespace freshet {

// The path as the board's DOS machine finds it: walked component by
// component from its start ("/" or the working folder), each one looked up
// in the folder reached before it as platform/folder_walk.h's MatchingName
// says (a component of exactly that spelling wins, otherwise the first entry
// in byte order of the names that equals it without regard to case), every
// symlink on the way followed. "." and ".." are kept as they are, as are
// empty components and a trailing "/". Nothing when a component matches no
// entry; the path itself on any other failure (no permission, a file where
// a folder should be), which is the path's own to report.
std::optional<std::string> FindIgnoringCase(ViewerHost& viewer, const std::string& path);

}  // namespace freshet

#endif  // FRESHET_VIEW_CASE_LOOKUP_H_
