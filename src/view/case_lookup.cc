#include "view/case_lookup.h"

#include <vector>

#include "common/letter_case.h"

namespace freshet {
namespace {

// The entry of folder that component names, or nothing.
std::optional<std::string> FindEntry(ViewerHost& viewer, const std::string& folder,
                                     const std::string& component) {
  std::vector<std::string> names;
  if (!viewer.ListNames(folder, &names).ok()) return std::nullopt;
  std::optional<std::string> best;
  for (const std::string& name : names) {
    // An entry of exactly that spelling (a dangling symlink, say) still wins.
    if (name == component) return name;
    if (NamesEqualIgnoringCase(name, component) && (!best || name < *best)) best = name;
  }
  return best;
}

}  // namespace

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  return EqualIgnoringCase(a, b);
}

std::optional<std::string> FindIgnoringCase(ViewerHost& viewer, const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Only a path that does not exist is looked up; any other failure (no
  // permission, a file where a folder should be) is the path's own.
  HostFileInfo info;
  if (viewer.LookAt(path, &info) != HostError::NoSuchFile()) return path;
  // found holds the components resolved so far, spelled as on the disk and
  // with the path's own separators.
  std::string found;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string component = path.substr(start, end - start);
    if (!component.empty() && component != "." && component != "..") {
      std::string exact = found + component;
      if (viewer.LookAt(exact, &info).ok()) {
        found = exact;
      } else {
        std::optional<std::string> entry =
            FindEntry(viewer, found.empty() ? "." : found, component);
        if (!entry) return std::nullopt;
        found += *entry;
      }
    } else {
      found += component;
    }
    if (slash == std::string::npos) break;
    found += '/';
    start = slash + 1;
  }
  return found;
}

}  // namespace freshet
