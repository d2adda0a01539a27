#include "view/case_lookup.h"

#include <vector>

namespace freshet {
namespace {

bool IsDotOrEmpty(std::string_view name) {
  return name.empty() || name == "." || name == "..";
}

}  // namespace

std::optional<std::string> FindIgnoringCase(ViewerHost& viewer, const std::string& path) {
  if (path.empty()) return std::nullopt;
  FolderWalk walk = viewer.Walk();
  WalkPlace place;
  // Any failure but a name that matches nothing is the path's own: it is
  // given back as it is, for reading it to say why.
  if (!viewer.StartWalk(&walk, path, &place).ok()) return path;
  // found holds the names walked so far, spelled as on the disk and with the
  // path's own separators, dots and empty names.
  std::string found;
  const std::vector<std::string_view> names = PathNames(path);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    std::string matched(names[i]);
    HostError err =
        walk.Enter(&place, names[i],
                   IsDotOrEmpty(names[i]) ? NameMatch::kExact : NameMatch::kIgnoringCase, &matched);
    if (err == HostError::NoSuchFile()) return std::nullopt;
    if (!err.ok()) return path;
    found += matched + "/";
  }
  const std::string_view last = names.back();
  if (IsDotOrEmpty(last)) return found.append(last);
  WalkEntry entry;
  if (!walk.Look(place, last, NameMatch::kIgnoringCase, &entry).ok()) return path;
  if (!entry.exists) return std::nullopt;
  return found + entry.name;
}

}  // namespace freshet
