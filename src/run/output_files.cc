/*
 * Turns each output's name into a Place and compares the Places, so that a shared file shows up
 * before the caller writes. FindOutputFiles places the bulletins first, in line order, because
 * each web file is then held against them, the files already read and the web file before it. A
 * repeated bulletin only adds a warning and the search goes on; a web file that collides ends it
 * at once with a refusal.
 */
#include "run/output_files.h"

#include "common/printable.h"
#include "platform/host_folder.h"
#include "platform/replacing_file.h"
#include "run/configuration_warnings.h"
#include "run/web_output.h"

namespace freshet {
namespace {

const char kOwnFile[] = " are one file: each output needs a file of its own; nothing was written";

// Where an output's name ends on the host.
struct Place {
  std::string host_path;
  // Its folder was found: the entry's folder and its name there.
  bool found = false;
  FileIdentity folder;
  std::string name;
  // The name leads to an existing file (through its links): that file.
  bool leads_to_file = false;
  // Copied even when leads_to_file is false, so it counts only when that is true.
  FileIdentity file;
};

// Two places that were not found never match; otherwise their default folders and empty names
// would look equal.
bool SameEntry(const Place& a, const Place& b) {
  return a.found && b.found && a.folder == b.folder && a.name == b.name;
}

// The entry catches outputs that do not exist yet and have no file identity to compare; the
// identity catches links under other names.
bool OneFile(const Place& a, const Place& b) {
  return SameEntry(a, b) ||
         (a.found && b.found && a.leads_to_file && b.leads_to_file && a.file == b.file);
}

Place FindBulletin(DosMachine& machine, const std::string& dos_name) {
  Place place;
  ResolvedName resolved;
  if (dos_name.find('\0') != std::string::npos) return place;
  if (machine.Resolve(dos_name, &resolved) != DosError::kNone) return place;
  // Set before the checks below, so a bulletin whose folder is missing still has a path to report.
  place.host_path = resolved.host_path;
  if (resolved.entry_name.empty() || resolved.is_directory || !resolved.folder.is_open()) {
    return place;
  }
  place.found = true;
  place.folder = resolved.folder.info().identity;
  place.name = resolved.entry_name;
  place.leads_to_file = resolved.exists && resolved.target_error.ok() && resolved.target.exists;
  place.file = resolved.target.info.identity;
  return place;
}

Place FindWebFile(DosMachine& machine, const std::string& path) {
  FileSystem& files = machine.files();
  Place place;
  place.host_path = path;
  HostFolder folder;
  HostFileInfo info;
  OldFile old;
  // The order matters: the later two calls use the descriptor that OpenWebFolder opens, and "."
  // yields the identity of the folder itself.
  if (!OpenWebFolder(machine, path, &folder, &place.name).ok() ||
      !files.GetEntryInfo(folder.fd(), ".", false, &info).ok() ||
      !ReplacingFile::Inspect(files, folder.fd(), place.name, &old).ok() || old.is_directory) {
    return place;
  }
  place.found = true;
  place.folder = info.identity;
  place.leads_to_file = old.leads_to_file;
  place.file = old.identity;
  return place;
}

std::string Option(const char* option, const std::string& path) {
  return std::string(option) + " " + Echo(path, kLongestHostPath);
}

}  // namespace

Status FindOutputFiles(DosMachine& machine, const std::vector<OutputSpec>& specs,
                       const std::string& shown_as, const WebFileNames& web, OutputFiles* files,
                       std::vector<std::string>* warnings) {
  *files = OutputFiles();
  std::vector<Place> bulletins;
  for (size_t i = 0; i < specs.size(); ++i) {
    Place place = FindBulletin(machine, specs[i].name);
    size_t first = i;
    // Only lines that are their own first are compared, so first_of never chains: names A, B, A, A
    // give 0, 1, 0, 0.
    for (size_t j = 0; j < i && first == i; ++j) {
      if (files->first_of[j] == j && SameEntry(bulletins[j], place)) first = j;
    }
    if (first != i) {
      warnings->push_back(shown_as + ": " +
                          SameBulletinWarning(specs[i], specs[first], place.host_path));
    }
    files->first_of.push_back(first);
    files->host_paths.push_back(place.host_path);
    // Moved last, once host_path has been copied; all three vectors grow together, so one index
    // serves them all.
    bulletins.push_back(std::move(place));
  }
  struct WebFile {
    const char* option;
    Place place;
  };
  std::vector<WebFile> found;
  for (const auto& [option, path] : {std::pair{"--html", &web.html}, {"--atom", &web.atom}}) {
    if (path->empty()) continue;
    const Place place = FindWebFile(machine, *path);
    const std::string named = Option(option, *path);
    auto refuse = [](const std::string& one, const std::string& other) {
      return Status::Refused(Problem::Said(one + " and " + other + kOwnFile));
    };
    if (place.found && place.leads_to_file) {
      if (const std::string* read_as = machine.ReadAs(place.file)) {
        return Status::Refused(Problem::Said(named + " and " + Echo(*read_as) +
                                             ", which this run reads, are one file: no file "
                                             "that the run reads is ever written; nothing was "
                                             "written"));
      }
    }
    for (size_t j = 0; j < specs.size(); ++j) {
      // Skipping repeats makes the refusal name the first line of that bulletin.
      if (files->first_of[j] != j || !OneFile(place, bulletins[j])) continue;
      return refuse(named, "the bulletin " + Echo(specs[j].name) + " (" +
                               Echo(bulletins[j].host_path, kLongestHostPath) + ")");
    }
    for (const WebFile& other : found) {
      // Equal paths are compared too, since OneFile is false for a page and feed both given as the
      // same name in a missing folder.
      if (OneFile(place, other.place) || place.host_path == other.place.host_path) {
        return refuse(Option(other.option, other.place.host_path), named);
      }
    }
    found.push_back({option, place});
  }
  return Status::Ok();
}

}  // namespace freshet
