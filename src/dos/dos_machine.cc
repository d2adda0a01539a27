#include "dos/dos_machine.h"

#include <algorithm>
#include <cstring>

#include "common/letter_case.h"
#include "platform/errno_map.h"

namespace freshet {
namespace {

// What FindEntry reports when no entry matches.
constexpr HostError kNoSuchEntry = HostError::NoSuchFile();

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

int DriveNumber(char letter) {
  char up = UpperCase(letter);
  return (up >= 'A' && up <= 'Z') ? up - 'A' + 1 : 0;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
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

// The components as a path relative to the drive's folder.
std::string JoinRelative(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& c : components) {
    if (!path.empty()) path += '/';
    path += c;
  }
  return path;
}

// The host path of an entry of a host directory.
std::string EntryPath(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  if (directory != "/") path += directory;
  path += '/';
  path += name;
  return path;
}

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
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Whether path is folder or lies under it; both without a trailing slash,
// "" standing for the root.
bool IsUnder(const std::string& path, const std::string& folder) {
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

bool DosNameMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  if (pattern.find_first_of("*?") == std::string_view::npos) return DosNamesEqual(pattern, name);
  return MatchFrom(pattern, name);
}

DosError DosMachine::Fail(DosError error, std::string_view dos_name, const std::string& host_path,
                          HostError host_error, std::string reason) {
  last_failure_ = {error, std::string(dos_name), host_path, host_error, std::move(reason)};
  return error;
}

std::string DosMachine::UnmappedDrive(char letter) const {
  std::optional<std::string> map = DriveMapVariable();
  std::string text = std::string("drive ") + UpperCase(letter) + ": is not mapped (";
  if (!map || map->empty()) return text + "FRESHET_DRIVES is not set, so only C: is, as /)";
  return text + "FRESHET_DRIVES=" + *map + ")";
}

DosError DosMachine::FailOnHost(HostError host_error, std::string_view dos_name,
                                const std::string& host_path) {
  return Fail(DosErrorOf(host_error), dos_name, host_path, host_error);
}

DosMachine::DosMachine(FileSystem& files, Environment& environment)
    : host_(files), environment_(environment), handles_(files, last_failure_) {
  ReadDriveMap();
  // The drive folders as they are on the disk: given through a symlink,
  // or with "." or "..", they still hold the working directory.
  for (Drive& drive : drives_) {
    if (!drive.mapped) continue;
    std::string real;
    drive.missing = host_.RealPath(drive.root.empty() ? "/" : drive.root, &real);
    drive.real_root = drive.missing.ok() ? WithoutTrailingSlash(real) : drive.root;
  }
  FindCurrentDirectory();
}

void DosMachine::ReadDriveMap() {
  std::optional<std::string> map = DriveMapVariable();
  if (!map || map->empty()) {
    drives_[3] = Drive{true, "", "", -1, HostError()};
    return;
  }
  std::string_view rest = *map;
  // The screen's text, and the same with which entry it is for standard
  // error.
  auto refuse = [this](const std::string& screen, const std::string& detail) {
    drive_map_problem_ = "FRESHET_DRIVES: " + screen;
    drive_map_detail_ = detail;
  };
  for (int number = 1; !rest.empty(); ++number) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty()) continue;
    const std::string shown(entry);
    const std::string which = "entry " + std::to_string(number) + " \"" + shown + "\": ";
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      refuse("no '=' in \"" + shown + "\"", which + "no '=' between the letter and the folder");
      return;
    }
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
    drives_[letter] = Drive{true, dir, dir, -1, HostError()};
  }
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
  if (!drive_map_problem_.empty() || !host_.WorkingDirectory(&cwd).ok()) return;
  std::string real_cwd;
  if (host_.RealPath(cwd, &real_cwd).ok()) cwd = real_cwd;
  cwd = WithoutTrailingSlash(cwd);
  cwd_ = cwd.empty() ? "/" : cwd;
  size_t best = 0;
  int best_drive = 0;
  for (int d = 1; d <= 26; ++d) {
    if (!drives_[d].mapped) continue;
    const std::string& root = drives_[d].real_root;
    bool under = IsUnder(cwd, root);
    if (under && (best_drive == 0 || root.size() > best)) {
      best = root.size();
      best_drive = d;
    }
  }
  if (best_drive == 0) return;
  current_drive_ = best_drive;
  cwd_mapped_ = true;
  for (std::string_view part : SplitComponents(std::string_view(cwd).substr(best))) {
    if (!part.empty()) cwd_components_.emplace_back(part);
  }
}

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

HostError DosMachine::FindEntry(const std::string& directory, std::string_view name,
                                HostDirEntry* found) {
  // An entry of exactly that spelling wins; otherwise the first entry, in
  // byte order of the names, that matches without regard to case.
  std::string exact = EntryPath(directory, name);
  HostFileInfo info;
  if (host_.GetFileInfo(exact, &info).ok()) {
    found->name = std::string(name);
    found->is_directory = info.is_directory;
    return HostError();
  }
  std::vector<HostDirEntry> entries;
  HostError err = host_.ListDirectory(directory, &entries);
  if (!err.ok()) return err;
  const HostDirEntry* best = nullptr;
  for (const HostDirEntry& e : entries) {
    if (DosNamesEqual(e.name, name) && (best == nullptr || e.name < best->name)) best = &e;
  }
  if (best == nullptr) return kNoSuchEntry;
  *found = *best;
  return HostError();
}

DosError DosMachine::Resolve(std::string_view dos_name, ResolvedName* out) {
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
  std::vector<std::string> place;
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (!absolute && drive == current_drive_) {
    if (!cwd_mapped_) {
      return Fail(DosError::kPathNotFound, dos_name, "", HostError(),
                  "the working directory " + cwd_ + " lies under no folder of FRESHET_DRIVES");
    }
    place = cwd_components_;
  }
  const std::string& root = drives_[drive].root;
  std::vector<std::string_view> parts = SplitComponents(rest);
  out->drive = drive;
  out->entry_name.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!place.empty()) place.pop_back();
      continue;
    }
    std::string directory = JoinHost(root, place);
    HostDirEntry entry;
    HostError err = FindEntry(directory, part, &entry);
    std::string path = EntryPath(directory, part);
    if (last) {
      out->parent_path = directory;
      out->relative_parent = JoinRelative(place);
      out->entry_name = err.ok() ? entry.name : std::string(part);
      out->host_path = EntryPath(directory, out->entry_name);
      out->exists = err.ok();
      out->is_directory = err.ok() && entry.is_directory;
      if (!err.ok() && err != kNoSuchEntry) return FailOnHost(err, dos_name, path);
      return DosError::kNone;
    }
    if (err == kNoSuchEntry || (err.ok() && !entry.is_directory)) {
      return Fail(DosError::kPathNotFound, dos_name, path, err);
    }
    if (!err.ok()) return FailOnHost(err, dos_name, path);
    place.push_back(entry.name);
  }
  // The name ends in a directory ("C:\\", "..", "X\\").
  out->host_path = JoinHost(root, place);
  out->parent_path = out->host_path;
  out->relative_parent = JoinRelative(place);
  out->entry_name.clear();
  HostFileInfo info;
  HostError err = host_.GetFileInfo(out->host_path, &info);
  if (err == kNoSuchEntry) return Fail(DosError::kPathNotFound, dos_name, out->host_path, err);
  if (!err.ok()) return FailOnHost(err, dos_name, out->host_path);
  out->exists = true;
  out->is_directory = info.is_directory;
  return DosError::kNone;
}

DosError DosMachine::FindMatches(std::string_view pattern, bool include_directories,
                                 std::vector<HostDirEntry>* matches) {
  matches->clear();
  size_t split = pattern.find_last_of("\\/");
  std::string_view last = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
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
  if (!dir.exists || !dir.is_directory)
    return Fail(DosError::kPathNotFound, pattern, dir.host_path);
  bool wild = last.find_first_of("*?") != std::string_view::npos;
  if (!wild) {
    HostDirEntry entry;
    HostError e = FindEntry(dir.host_path, last, &entry);
    std::string path = EntryPath(dir.host_path, last);
    if (e == kNoSuchEntry) return Fail(DosError::kFileNotFound, pattern, path, e);
    if (!e.ok()) return FailOnHost(e, pattern, path);
    if (entry.is_directory && !include_directories) {
      return Fail(DosError::kFileNotFound, pattern, path);
    }
    matches->push_back(entry);
    return DosError::kNone;
  }
  std::vector<HostDirEntry> entries;
  HostError e = host_.ListDirectory(dir.host_path, &entries);
  if (!e.ok()) return FailOnHost(e, pattern, dir.host_path);
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  for (const HostDirEntry& entry : entries) {
    if (entry.is_directory && !include_directories) continue;
    if (DosNameMatches(last, entry.name)) matches->push_back(entry);
  }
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
  if (!handles_.HasRoom()) return Fail(DosError::kTooManyOpenFiles, dos_name, host_path);
  // The host refuses a directory (and anything else that is not a regular
  // file) that took the name's place since it was resolved.
  int fd = -1;
  HostFileInfo opened;
  HostError err = OpenResolved(file, &fd, &opened);
  if (!err.ok()) return FailOnHost(err, dos_name, host_path);
  NoteFileRead(opened.identity, dos_name);
  *handle = handles_.Adopt(fd, dos_name, host_path);
  return DosError::kNone;
}

HostError DosMachine::DriveFolder(int drive, int* folder) {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return HostError::NoSuchFile();
  Drive& d = drives_[drive];
  if (d.folder < 0) {
    HostError err = host_.OpenFolder(kWorkingFolder, d.real_root.empty() ? "/" : d.real_root,
                                     Reach::kAnywhere, &d.folder);
    if (!err.ok()) {
      d.folder = -1;
      return err;
    }
  }
  *folder = d.folder;
  return HostError();
}

HostError DosMachine::OpenBeneathDrive(int drive, const std::string& relative,
                                       const std::string& host_path, bool for_reading, int* fd,
                                       HostFileInfo* info) {
  int folder = -1;
  HostError err = DriveFolder(drive, &folder);
  if (!err.ok()) return err;
  auto open = [&](const std::string& path) {
    return for_reading ? host_.OpenForReading(folder, path, Reach::kBeneath, fd, info)
                       : host_.OpenFolder(folder, path, Reach::kBeneath, fd);
  };
  err = open(relative);
  if (err != HostError::LeavesFolder()) return err;
  // The host refuses every absolute symlink on the way, even one into the
  // drive: where the path really leads is tried, beneath the drive again,
  // so that a link swapped in meanwhile still reaches nothing outside.
  std::string real;
  const std::string& root = drives_[drive].real_root;
  if (!host_.RealPath(host_path, &real).ok() || !IsUnder(WithoutTrailingSlash(real), root)) {
    return HostError::LeavesFolder();
  }
  real = WithoutTrailingSlash(real);
  return open(real.size() <= root.size() + 1 ? "" : real.substr(root.size() + 1));
}

HostError DosMachine::OpenResolved(const ResolvedName& file, int* fd, HostFileInfo* info) {
  if (reads_beneath_) {
    return OpenBeneathDrive(file.drive, file.RelativePath(), file.host_path, true, fd, info);
  }
  int folder = -1;
  HostError err = DriveFolder(file.drive, &folder);
  if (!err.ok()) return err;
  return host_.OpenForReading(folder, file.RelativePath(), Reach::kAnywhere, fd, info);
}

HostError DosMachine::OpenParentBeneath(const ResolvedName& name, int* folder) {
  return OpenBeneathDrive(name.drive, name.relative_parent, name.parent_path, false, folder,
                          nullptr);
}

void DosMachine::NoteFileRead(const FileIdentity& identity, std::string_view dos_name) {
  if (ReadAs(identity) == nullptr) read_files_.push_back({identity, std::string(dos_name)});
}

void DosMachine::NoteFileRead(std::string_view dos_name) {
  ResolvedName name;
  HostFileInfo info;
  if (Resolve(dos_name, &name) == DosError::kNone && name.exists &&
      host_.GetFileInfo(name.host_path, &info).ok()) {
    NoteFileRead(info.identity, dos_name);
  }
}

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
    const bool absent =
        drive.missing == HostError::NoSuchFile() || drive.missing == HostError::FromErrno(ENOTDIR);
    missing.push_back(std::string("drive ") + DriveLetter(d) + ": is mapped to " +
                      (drive.root.empty() ? "/" : drive.root) +
                      (absent ? ", which is not there (" : ", which cannot be looked at (") +
                      drive.missing.Reason() + ")");
  }
  return missing;
}

std::string DosMachine::RealDriveFolder(int drive) const {
  if (drive < 1 || drive > 26 || !drives_[drive].mapped) return "";
  return drives_[drive].real_root.empty() ? "/" : drives_[drive].real_root;
}

DosMachine::~DosMachine() {
  handles_.CloseAll();
  for (Drive& d : drives_) {
    if (d.folder < 0) continue;
    HostError ignored = host_.Close(d.folder);
    (void)ignored;
  }
}

}  // namespace freshet
