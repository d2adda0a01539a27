/*
 * Turns DOS names into places in the host's file system. The constructor reads the drive map from
 * FRESHET_DRIVES, opens the mapped folders and finds which drive holds the working directory.
 * Resolve then walks a name part by part from one of those open folders, and FindMatches and
 * OpenHandle build on its ResolvedName. Failures of these three go through Fail into
 * last_failure_, which the handle table shares. A map that was refused makes Resolve fail for
 * every name.
 */
#include "dos/dos_machine.h"

#include <algorithm>
#include <cstring>

#include "common/letter_case.h"
#include "common/printable.h"
#include "platform/errno_map.h"

namespace freshet {
namespace {

// What FindEntry reports when no entry matches.
constexpr HostError kNoSuchEntry = HostError::NoSuchFile();

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// 'c' and 'C' both give 3; anything that is not a letter gives 0, which callers take as "no
// drive".
int DriveNumber(char letter) {
  char up = UpperCase(letter);
  return (up >= 'A' && up <= 'Z') ? up - 'A' + 1 : 0;
}

// Empty parts are kept: "\TEXT\" gives "", "TEXT" and "". Resolve relies on the empty part at the
// end, since it makes TEXT a folder to enter and not the last entry to look up. The parts are
// views into path, so its text must outlive them.
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the part after the last separator is stored too.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& c : components) {
    path += '/';
    path += c;
  }
  return path.empty() ? "/" : path;
}

// The host path of an entry of a host directory.
std::string EntryPath(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  // The root already is the slash, so "/" and "X" give "/X" and not "//X".
  if (directory != "/") path += directory;
  path += '/';
  path += name;
  return path;
}

// Only the last '*' is remembered, with the place in the name where its run ends. For "A*B" and
// "AXBB" the star first takes "X", the B then matches too early, and the star is stretched to "XB"
// so that the last B fits.
bool MatchFrom(std::string_view p, std::string_view n) {
  // Iterative glob: '*' any run, '?' any one character.
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || UpperCase(p[pi]) == UpperCase(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star: let the star take one more character and try the rest of the
      // pattern again from there.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Only stars may be left over, as they can stand for nothing: "AB*" matches "AB", but "AB?" does
  // not.
  return pi == p.size();
}

// Whether path is folder or lies under it; both without a trailing slash,
// "" standing for the root.
bool IsUnder(const std::string& path, const std::string& folder) {
  // The character after the prefix must be a slash, or "/srv/bbs2" would count as lying under
  // "/srv/bbs". A path shorter than the folder already fails the comparison, so the index stays in
  // range.
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// "/" as the drive map keeps it: "".
std::string WithoutTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool DosNamesEqual(std::string_view a, std::string_view b) {
  return EqualIgnoringCase(a, b);
}

// "*.*" takes names without a dot as well, which the glob alone would refuse. In other patterns
// '?' needs exactly one character, and case never counts.
bool DosNameMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  if (pattern.find_first_of("*?") == std::string_view::npos) return DosNamesEqual(pattern, name);
  return MatchFrom(pattern, name);
}

// Replaces the whole record and hands the error back, so that a caller can return the call itself.
// Nothing here clears the record on success; it has a meaning only right after a call that failed.
DosError DosMachine::Fail(DosError error, std::string_view dos_name, const std::string& host_path,
                          HostError host_error, std::string reason) {
  last_failure_ = {error, std::string(dos_name), host_path, host_error, std::move(reason)};
  return error;
}

std::string DosMachine::UnmappedDrive(char letter) const {
  std::optional<std::string> map = DriveMapVariable();
  std::string text = std::string("drive ") + UpperCase(letter) + ": is not mapped";
  // Without a map, the failure's line says what drive C: is.
  if (!map || map->empty()) return text;
  return text + " (FRESHET_DRIVES=" + Echo(*map) + ")";
}

DosError DosMachine::FailOnHost(HostError host_error, std::string_view dos_name,
                                const std::string& host_path) {
  return Fail(DosErrorOf(host_error), dos_name, host_path, host_error);
}

DosMachine::DosMachine(FileSystem& files, Environment& environment, WalkObserver* observer)
    : host_(files), environment_(environment), observer_(observer), handles_(files, last_failure_) {
  // The order matters: the map names the folders, opening them gives their real paths, and
  // FindCurrentDirectory compares the working directory with those paths.
  ReadDriveMap();
  // The drive folders as they are on the disk: given through a symlink,
  // or with "." or "..", they still hold the working directory.
  for (Drive& drive : drives_) {
    // A folder that does not open is no failure yet. The reason stays in the drive, and
    // DriveFolder tries again when the drive is used.
    if (drive.mapped) OpenDrive(drive);
  }
  FindCurrentDirectory();
}

// Until a root is open the walk is given none; OpenDrive and WalkToHostFolder then keep the root
// of their walk in root_, and later walks share it.
FolderWalk DosMachine::Walk() const {
  FolderWalk walk(host_, root_.is_open() ? &root_ : nullptr);
  walk.set_observer(observer_);
  return walk;
}

void DosMachine::OpenDrive(Drive& drive) {
  FolderWalk walk = Walk();
  WalkPlace place;
  drive.missing =
      walk.FollowToFolder(&place, drive.root.empty() ? "/" : drive.root, NameMatch::kExact);
  if (!root_.is_open()) root_ = walk.root();
  drive.way = walk.steps();
  // After a failed walk the place is left closed, so is_open() tells whether the drive can be
  // used. The steps of the way are kept in both cases.
  drive.folder = drive.missing.ok() ? std::move(place) : WalkPlace();
}

// Tries a drive that is not open once more, so a folder that was absent at the start can still
// come into use. An unmapped drive gives the same error as an absent folder.
HostError DosMachine::DriveFolder(int drive, WalkPlace* folder) {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return HostError::NoSuchFile();
  Drive& d = drives_[drive];
  if (!d.folder.is_open()) OpenDrive(d);
  if (!d.folder.is_open()) return d.missing;
  *folder = d.folder;
  return HostError();
}

// Compares the identity of the drive's folder, not the text of a path. The number must be from 1
// to 26, as it is used as an index unchecked.
bool DosMachine::BeneathDrive(int drive, const WalkPlace& place) const {
  const WalkPlace& root = drives_[drive].folder;
  return root.is_open() && place.IsWithin(root.info().identity);
}

bool DosMachine::BeneathSomeDrive(const WalkPlace& place) const {
  for (int d = 1; d <= 26; ++d) {
    if (drives_[d].mapped && BeneathDrive(d, place)) return true;
  }
  return false;
}

HostError DosMachine::WalkToHostFolder(const std::string& path, WalkPlace* folder) {
  *folder = WalkPlace();
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    // From the working directory, as the host takes a relative path.
    if (cwd_.empty()) return HostError::NoSuchFile();
    // From "/srv" the path "logs" becomes "/srv/logs"; the root is left out so that "/" gives
    // "/logs" and not "//logs".
    absolute = (cwd_ == "/" ? "" : cwd_) + "/" + path;
  }
  FolderWalk walk = Walk();
  WalkPlace place;
  HostError err = walk.FollowToFolder(&place, absolute, NameMatch::kExact);
  if (!root_.is_open() && walk.root().is_open()) root_ = walk.root();
  if (!err.ok()) return err;
  *folder = std::move(place);
  return HostError();
}

// Reads entries of the form letter=folder, parted by ';': "C=/srv/bbs/c;D=/srv/files/" maps C: to
// /srv/bbs/c and D: to /srv/files. The first bad entry ends the reading with a problem text. With
// the variable unset or empty, only C: is mapped.
void DosMachine::ReadDriveMap() {
  std::optional<std::string> map = DriveMapVariable();
  if (!map || map->empty()) {
    drives_unset_ = true;
    drives_[3] = Drive();
    drives_[3].mapped = true;
    return;
  }
  std::string_view rest = *map;
  // The screen's text, and the same with which entry it is for standard
  // error.
  auto refuse = [this](const std::string& screen, const std::string& detail) {
    // A text here is also the mark of a refused map: FindCurrentDirectory then stops early and
    // Resolve refuses names, even on drives whose entries were already accepted.
    drive_map_problem_ = "FRESHET_DRIVES: " + screen;
    drive_map_detail_ = detail;
  };
  for (int number = 1; !rest.empty(); ++number) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Skipped, but still counted: in "C=/a;;D" the bad entry is reported as number 3.
    if (entry.empty()) continue;
    const std::string shown(entry);
    const std::string which = "entry " + std::to_string(number) + " \"" + Echo(shown) + "\": ";
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      refuse("no '=' in \"" + shown + "\"", which + "no '=' between the letter and the folder");
      return;
    }
    // The '=' must be the second character, so "CD=/x" and "=/x" both end up as 0 and are refused.
    int letter = eq == 1 ? DriveNumber(entry[0]) : 0;
    if (letter == 0) {
      refuse("not a drive letter in \"" + shown + "\"",
             which + "not a single drive letter before '='");
      return;
    }
    std::string dir(entry.substr(eq + 1));
    if (dir.empty() || dir[0] != '/') {
      refuse("folder not absolute in \"" + shown + "\"",
             which + "the folder does not start with '/'");
      return;
    }
    if (drives_[letter].mapped) {
      std::string drive(1, UpperCase(entry[0]));
      refuse("drive " + drive + ": mapped twice", which + "drive " + drive + ": is mapped already");
      return;
    }
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    drives_[letter] = Drive();
    drives_[letter].mapped = true;
    // "/" has lost its only slash by now and is kept as "", which the methods that show or open
    // the folder turn back into "/".
    drives_[letter].root = dir;
  }
  // A value such as ";" is not empty and yet maps nothing, so it is refused here.
  bool any = std::any_of(drives_.begin(), drives_.end(), [](const Drive& d) { return d.mapped; });
  if (!any) refuse("no drive mapped", "no entry maps a drive");
}

void DosMachine::FindCurrentDirectory() {
  // Without a usable working directory the current drive is C: when it is
  // mapped, else the first mapped drive.
  current_drive_ = 3;
  if (!drives_[3].mapped) {
    for (int d = 1; d <= 26; ++d) {
      if (drives_[d].mapped) {
        current_drive_ = d;
        break;
      }
    }
  }
  std::string cwd;
  if (!drive_map_problem_.empty() || !environment_.WorkingDirectory(&cwd).ok()) return;
  cwd = WithoutTrailingSlash(cwd);
  cwd_ = cwd.empty() ? "/" : cwd;
  size_t best = 0;
  int best_drive = 0;
  for (int d = 1; d <= 26; ++d) {
    if (!drives_[d].mapped) continue;
    const std::string root = WithoutTrailingSlash(RealDriveFolder(d));
    bool under = IsUnder(cwd, root);
    // The deepest folder wins: with C=/srv and D=/srv/bbs, a working directory of /srv/bbs/text is
    // TEXT on D:. A drive mapped to "/" has length 0, which is never greater than best, hence the
    // test for the first hit.
    if (under && (best_drive == 0 || root.size() > best)) {
      best = root.size();
      best_drive = d;
    }
  }
  // Under no mapped folder: the drive chosen above stays current, but Resolve refuses relative
  // names on it.
  if (best_drive == 0) return;
  current_drive_ = best_drive;
  cwd_mapped_ = true;
  for (std::string_view part : SplitComponents(std::string_view(cwd).substr(best))) {
    if (!part.empty()) cwd_components_.emplace_back(part);
  }
}

// Drive 0 means the current one. The text has no leading backslash and is in upper case, such as
// TEXT\OLD. A drive other than the current one is always at its root, so its text is empty. Errors
// are only returned here, not recorded in last_failure_.
DosError DosMachine::CurrentDirectory(int drive, std::string* directory) const {
  int d = drive == 0 ? current_drive_ : drive;
  if (d < 1 || d > 26 || !drives_[d].mapped) return DosError::kInvalidDrive;
  directory->clear();
  if (d != current_drive_) return DosError::kNone;
  if (!cwd_mapped_) return DosError::kPathNotFound;
  for (const std::string& c : cwd_components_) {
    if (!directory->empty()) directory->push_back('\\');
    for (char ch : c) directory->push_back(UpperCase(ch));
  }
  return DosError::kNone;
}

std::optional<std::string> DosMachine::PathVariable() const {
  return environment_.GetEnv("FRESHET_PATH");
}

std::optional<std::string> DosMachine::DriveMapVariable() const {
  return environment_.GetEnv("FRESHET_DRIVES");
}

// Gives the open folders from the drive's folder, which has an empty name, down to the working
// directory. They are stored only when the whole walk succeeded, so a failure is tried again at
// the next call.
HostError DosMachine::CurrentLevels(std::vector<Level>* levels) {
  if (cwd_levels_.empty()) {
    WalkPlace place;
    HostError err = DriveFolder(current_drive_, &place);
    if (!err.ok()) return err;
    std::vector<Level> found = {{"", place}};
    FolderWalk walk = Walk();
    for (const std::string& name : cwd_components_) {
      err = walk.Enter(&place, name, NameMatch::kExact);
      if (!err.ok()) return err;
      found.push_back({name, place});
    }
    cwd_levels_ = std::move(found);
  }
  *levels = cwd_levels_;
  return HostError();
}

std::string DosMachine::ShownPath(int drive, const std::vector<Level>& levels) const {
  std::string path = drives_[drive].root;
  // Level 0 is the drive's own folder, already covered by root. With no levels at all the result
  // is the folder as mapped, which Resolve uses when the drive does not open.
  for (size_t i = 1; i < levels.size(); ++i) {
    path += '/';
    path += levels[i].name;
  }
  return path.empty() ? "/" : path;
}

// With C: mapped to /srv, "C:\TEXT\NEWS" enters "text" and looks up "news" there, giving
// /srv/text/news in the host's spelling. A last entry that does not exist is still a success, with
// exists false; only a missing folder on the way is an error.
DosError DosMachine::Resolve(std::string_view dos_name, ResolvedName* out) {
  *out = ResolvedName();
  // As for DOS, a name ends at its first NUL byte.
  dos_name = dos_name.substr(0, dos_name.find('\0'));
  if (!drive_map_problem_.empty()) {
    return Fail(DosError::kInvalidDrive, dos_name, "", HostError(), drive_map_detail_);
  }
  int drive = current_drive_;
  std::string_view rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = DriveNumber(rest[0]);
    if (drive == 0) {
      std::string reason = "\"";
      reason.append(rest.substr(0, 2));
      reason += "\" is no drive letter";
      return Fail(DosError::kInvalidDrive, dos_name, "", HostError(), std::move(reason));
    }
    rest.remove_prefix(2);
  }
  if (!drives_[drive].mapped) {
    return Fail(DosError::kInvalidDrive, dos_name, "", HostError(),
                UnmappedDrive(DriveLetter(drive)));
  }
  // The folders of the name's way, from the drive's folder down: DOS's ".."
  // goes back up them, never above the drive's folder.
  std::vector<Level> levels;
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  // The machine keeps a working directory for the current drive alone, so "D:X" on another drive
  // starts at that drive's folder.
  if (!absolute && drive == current_drive_) {
    if (!cwd_mapped_) {
      return Fail(DosError::kPathNotFound, dos_name, "", HostError(),
                  "the working directory " + cwd_ + " lies under no folder of FRESHET_DRIVES");
    }
    HostError err = CurrentLevels(&levels);
    if (!err.ok()) return FailOnHost(err, dos_name, JoinHost(drives_[drive].root, cwd_components_));
  } else {
    WalkPlace place;
    HostError err = DriveFolder(drive, &place);
    if (!err.ok()) return FailOnHost(err, dos_name, ShownPath(drive, {}));
    levels.push_back({"", std::move(place)});
  }
  FolderWalk walk = Walk();
  std::vector<std::string_view> parts = SplitComponents(rest);
  out->drive = drive;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    // Covers the part before a leading separator, doubled separators and a trailing one. If it is
    // the last part, the loop ends and the name counts as a directory.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Goes back to the folder that the name came through, without asking the host for a parent.
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    const std::string directory = ShownPath(drive, levels);
    const std::string path = EntryPath(directory, part);
    if (last) {
      WalkEntry entry;
      HostError err = walk.Look(levels.back().place, part, NameMatch::kIgnoringCase, &entry);
      if (!err.ok()) return FailOnHost(err, dos_name, path);
      out->parent_path = directory;
      out->entry_name = entry.name;
      out->host_path = EntryPath(directory, entry.name);
      out->exists = entry.exists;
      out->info = entry.info;
      out->folder = levels.back().place;
      // info describes the link itself and target what it leads to. A link that cannot be followed
      // does not fail the name; OpenResolved returns target_error later.
      if (entry.exists && entry.info.is_symlink) {
        out->target_error = walk.FollowLink(entry, &out->target);
      } else {
        out->target = std::move(entry);
      }
      out->is_directory = out->exists && out->target_error.ok() && out->target.exists &&
                          out->target.info.is_directory;
      return DosError::kNone;
    }
    WalkPlace place = levels.back().place;
    std::string found;
    HostError err = walk.Enter(&place, part, NameMatch::kIgnoringCase, &found);
    if (err == kNoSuchEntry) return Fail(DosError::kPathNotFound, dos_name, path, err);
    // A file where a folder should be is "path not found" for DOS too; the record gets no host
    // error.
    if (err == HostError::FromErrno(ENOTDIR)) {
      return Fail(DosError::kPathNotFound, dos_name, path, HostError());
    }
    if (!err.ok()) return FailOnHost(err, dos_name, path);
    levels.push_back({found, std::move(place)});
  }
  // The name ends in a directory ("C:\\", "..", "X\\").
  out->host_path = ShownPath(drive, levels);
  out->parent_path = out->host_path;
  out->exists = true;
  out->is_directory = true;
  out->folder = levels.back().place;
  out->info = out->folder.info();
  // The target gets no name, and entry_name stays empty as well. FindMatches and OpenResolved
  // recognise a directory name by that.
  out->target.folder = out->folder;
  out->target.exists = true;
  out->target.info = out->info;
  return DosError::kNone;
}

// "C:\TEXT\*.TXT" is split into "C:\TEXT\" and "*.TXT". The separator stays with the folder so
// that Resolve enters it. Wildcards are taken only in the last part.
DosError DosMachine::FindMatches(std::string_view pattern, bool include_directories,
                                 std::vector<HostDirEntry>* matches) {
  matches->clear();
  size_t split = pattern.find_last_of("\\/");
  std::string_view last = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  // "C:*.TXT" has no separator, so the drive prefix must be cut off by hand.
  if (split == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') {
    last = pattern.substr(2);
  }
  if (last.empty()) return Fail(DosError::kFileNotFound, pattern, "");
  // No directory in the pattern: the current one.
  std::string_view directory_name = pattern.substr(0, pattern.size() - last.size());
  if (directory_name.empty()) directory_name = ".";
  ResolvedName dir;
  DosError error = Resolve(directory_name, &dir);
  if (error != DosError::kNone) return error;
  // An entry name means that Resolve stopped at the entry, and dir.folder would then be its parent
  // and not the folder to search.
  if (!dir.exists || !dir.is_directory || !dir.entry_name.empty()) {
    return Fail(DosError::kPathNotFound, pattern, dir.host_path);
  }
  FolderWalk walk = Walk();
  // Whether an entry is, or leads to, a folder.
  auto is_folder = [&walk](const WalkEntry& entry) {
    if (!entry.info.is_symlink) return entry.info.is_directory;
    WalkEntry target;
    // A link that leads nowhere is no folder, so it is listed like a file.
    return walk.FollowLink(entry, &target).ok() && target.exists && target.info.is_directory;
  };
  bool wild = last.find_first_of("*?") != std::string_view::npos;
  if (!wild) {
    WalkEntry entry;
    HostError e = walk.Look(dir.folder, last, NameMatch::kIgnoringCase, &entry);
    std::string path = EntryPath(dir.host_path, last);
    if (!e.ok()) return FailOnHost(e, pattern, path);
    if (!entry.exists) return Fail(DosError::kFileNotFound, pattern, path, kNoSuchEntry);
    HostDirEntry found{entry.name, is_folder(entry), entry.info.is_symlink};
    if (found.is_directory && !include_directories) {
      return Fail(DosError::kFileNotFound, pattern, path);
    }
    matches->push_back(found);
    return DosError::kNone;
  }
  std::vector<HostDirEntry> entries;
  HostError e = host_.ListFolder(dir.folder.fd(), &entries);
  if (!e.ok()) return FailOnHost(e, pattern, dir.host_path);
  // Sorted by the host's spelling, so the order of the matches does not depend on how the host
  // lists the folder.
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  for (HostDirEntry& entry : entries) {
    if (!DosNameMatches(last, entry.name)) continue;
    if (entry.is_symlink) {
      // The listing says only that this is a link, so an entry is put together for is_folder to
      // follow.
      WalkEntry link;
      link.folder = dir.folder;
      link.name = entry.name;
      link.exists = true;
      link.info.is_symlink = true;
      entry.is_directory = is_folder(link);
    }
    if (entry.is_directory && !include_directories) continue;
    matches->push_back(entry);
  }
  // A wildcard without a match is "no more files", whereas a plain name that is absent gave "file
  // not found" above.
  if (matches->empty()) return Fail(DosError::kNoMoreFiles, pattern, dir.host_path);
  return DosError::kNone;
}

DosError DosMachine::OpenHandle(const ResolvedName& file, std::string_view dos_name,
                                int16_t* handle) {
  const std::string& host_path = file.host_path;
  if (!file.exists) return Fail(DosError::kFileNotFound, dos_name, host_path, kNoSuchEntry);
  if (file.is_directory) {
    return Fail(DosError::kAccessDenied, dos_name, host_path, HostError::IsADirectory());
  }
  // Asked before the file is opened, so that no descriptor is left without a place in the table.
  if (!handles_.HasRoom()) return Fail(DosError::kTooManyOpenFiles, dos_name, host_path);
  // The host refuses a directory (and anything else that is not a regular
  // file) that took the name's place since it was resolved.
  int fd = -1;
  HostFileInfo opened;
  HostError err = OpenResolved(file, &fd, &opened);
  if (!err.ok()) return FailOnHost(err, dos_name, host_path);
  // Takes the identity of the file that was really opened, not the one seen when the name was
  // resolved.
  NoteFileRead(opened.identity, dos_name);
  *handle = handles_.Adopt(fd, dos_name, host_path);
  return DosError::kNone;
}

HostError DosMachine::OpenResolved(const ResolvedName& file, int* fd, HostFileInfo* info) {
  if (!file.target_error.ok()) return file.target_error;
  const WalkEntry& target = file.target;
  if (!target.exists) return kNoSuchEntry;
  if (target.name.empty() || target.info.is_directory) return HostError::IsADirectory();
  // A file reached through a link out of the mapped drives is read only by
  // a run with no more rights than the board's owner.
  if (reads_beneath_ && !BeneathSomeDrive(target.folder)) {
    return HostError::LeavesFolder();
  }
  return host_.OpenForReading(target.folder.fd(), target.name, fd, info);
}

// Accepts only a folder within the name's own drive, whatever reads_beneath_ says; another mapped
// drive is not enough, unlike in OpenResolved.
HostError DosMachine::ParentBeneath(const ResolvedName& name, HostFolder* folder) {
  if (!BeneathDrive(name.drive, name.folder)) return HostError::LeavesFolder();
  *folder = name.folder.folder().Shown(name.parent_path);
  return HostError();
}

void DosMachine::NoteFileRead(const FileIdentity& identity, std::string_view dos_name) {
  // The first name a file was read under is kept; a second name for the same file adds nothing.
  if (ReadAs(identity) == nullptr) read_files_.push_back({identity, std::string(dos_name)});
}

// A name that does not resolve to an existing target is passed over, though a failure in Resolve
// still replaces last_failure_.
void DosMachine::NoteFileRead(std::string_view dos_name) {
  ResolvedName name;
  if (Resolve(dos_name, &name) == DosError::kNone && name.exists && name.target_error.ok() &&
      name.target.exists && !name.target.name.empty()) {
    NoteFileRead(name.target.info.identity, dos_name);
  }
}

// The pointer leads into read_files_, so it holds only until the next file is noted.
const std::string* DosMachine::ReadAs(const FileIdentity& identity) const {
  for (const ReadFile& file : read_files_) {
    if (file.identity == identity) return &file.dos_name;
  }
  return nullptr;
}

std::vector<std::string> DosMachine::MissingDriveFolders() const {
  std::vector<std::string> missing;
  for (int d = 1; d <= 26; ++d) {
    const Drive& drive = drives_[d];
    if (!drive.mapped || drive.missing.ok()) continue;
    // A file in place of a folder on the way also counts as "not there"; other errors mean that
    // the folder could not be looked at.
    const bool absent =
        drive.missing == HostError::NoSuchFile() || drive.missing == HostError::FromErrno(ENOTDIR);
    missing.push_back(std::string("drive ") + DriveLetter(d) + ": is mapped to " +
                      (drive.root.empty() ? "/" : Echo(drive.root, kLongestHostPath)) +
                      (absent ? ", which is not there (" : ", which cannot be looked at (") +
                      drive.missing.Reason() + ")");
  }
  return missing;
}

std::string DosMachine::RealDriveFolder(int drive) const {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return "";
  const Drive& d = drives_[drive];
  // The path of the opened folder, with links resolved, when there is one; MappedDriveFolder gives
  // the text of the map instead.
  if (d.folder.is_open()) return d.folder.path();
  return d.root.empty() ? "/" : d.root;
}

std::string DosMachine::MappedDriveFolder(int drive) const {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return "";
  return drives_[drive].root.empty() ? "/" : drives_[drive].root;
}

const WalkPlace& DosMachine::DrivePlace(int drive) const {
  // A static object, because the method returns a reference that must outlive the call.
  static const WalkPlace kNone;
  return drive < 1 || drive > 26 ? kNone : drives_[drive].folder;
}

const std::vector<WalkStep>& DosMachine::DriveWay(int drive) const {
  static const std::vector<WalkStep> kNone;
  return drive < 1 || drive > 26 ? kNone : drives_[drive].way;
}

HostError DosMachine::DriveProblem(int drive) const {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return HostError::NoSuchFile();
  return drives_[drive].missing;
}

DosMachine::~DosMachine() {
  // Closes the files that the program left open.
  handles_.CloseAll();
}

}  // namespace freshet
