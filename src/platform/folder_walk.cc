/*
 * Walks a path one name at a time from open folder to open folder, rather than giving the host the
 * whole path. A WalkPlace holds the open folder and the names and identities that led to it from
 * the root; Enter and Up move it, and Look examines a last name. Symlinks are read here and their
 * text is walked by the same methods, which therefore call each other in turn. Each folder entered
 * and each link followed goes through Report, where the observer can end the walk with an error.
 */
#include "platform/folder_walk.h"

#include <cerrno>
#include <utility>

#include "common/letter_case.h"

namespace freshet {
namespace {

bool IsAbsolute(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

// For descriptors whose closing can no longer change the outcome: the caller already has its
// result or its error.
void CloseQuietly(FileSystem& files, int fd) {
  HostError ignored = files.Close(fd);
  (void)ignored;
}

}  // namespace

// Never returns an empty list, which FollowToEntry needs for its last name. Empty names stay in,
// and Enter passes over them: "/a//b/" gives "", "a", "", "b", "". The names are views into the
// path, which must outlive them.
std::vector<std::string_view> PathNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      names.push_back(path.substr(start));
      return names;
    }
    names.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// An exact match wins wherever it stands in the list. Otherwise the smallest name in byte order
// wins, so the choice does not depend on the host's listing order: for "readme", "README" is taken
// before "ReadMe". An empty result means no match.
std::string MatchingName(const std::vector<HostDirEntry>& entries, std::string_view name) {
  const std::string* best = nullptr;
  for (const HostDirEntry& entry : entries) {
    if (entry.name == name) return entry.name;
    if (EqualIgnoringCase(entry.name, name) && (best == nullptr || entry.name < *best)) {
      best = &entry.name;
    }
  }
  return best != nullptr ? *best : std::string();
}

std::string WalkPlace::path() const {
  if (way_.size() <= 1) return "/";
  std::string text;
  // Entry 0 is the root, whose name is empty, so a way of "", "a", "b" gives "/a/b".
  for (size_t i = 1; i < way_.size(); ++i) {
    text += '/';
    text += way_[i].name;
  }
  return text;
}

std::string WalkPlace::PathOf(std::string_view name) const {
  std::string text = path();
  if (name.empty()) return text;
  if (text != "/") text += '/';
  text.append(name);
  return text;
}

// Compares identities, not names, and counts both the root and the place's own folder.
bool WalkPlace::IsWithin(const FileIdentity& folder) const {
  for (const Folder& f : way_) {
    if (f.identity == folder) return true;
  }
  return false;
}

FolderWalk::FolderWalk(FileSystem& files, const WalkPlace* root) : files_(files) {
  if (root != nullptr) root_ = *root;
}

HostError FolderWalk::Report(WalkStep::Kind kind, std::string path, const HostFileInfo& info,
                             std::string text, const WalkPlace& in) {
  // The step is recorded before the observer is asked, so a refused step is still the last one in
  // the list.
  steps_.push_back({kind, std::move(path), info, std::move(text)});
  return observer_ != nullptr ? observer_->Passing(steps_.back(), in) : HostError();
}

HostError FolderWalk::Root(WalkPlace* root) {
  // The root is opened at most once with success, then copied for later absolute paths and links.
  if (!root_.is_open()) {
    int fd = -1;
    HostFileInfo info;
    HostError err = files_.OpenEntry(kWorkingFolder, "/", &fd, &info);
    if (!err.ok()) return err;
    root_.folder_.Adopt(files_, fd, "/");
    root_.info_ = info;
    root_.way_ = {{"", info.identity}};
  }
  *root = root_;
  return HostError();
}

HostError FolderWalk::StartAtRoot(WalkPlace* place) {
  HostError err = Root(place);
  if (!err.ok()) return err;
  return Report(WalkStep::Kind::kFolder, "/", place->info(), "", *place);
}

HostError FolderWalk::OpenMatching(const WalkPlace& place, std::string_view name, NameMatch match,
                                   int* fd, HostFileInfo* info, std::string* found) {
  const std::string exact(name);
  HostError err = files_.OpenEntry(place.fd(), exact, fd, info);
  if (err.ok()) {
    *found = exact;
    return err;
  }
  // Only a missing name is worth a search for another spelling; a refusal or other failure goes
  // back as it is.
  if (err != HostError::NoSuchFile() || match == NameMatch::kExact) return err;
  std::vector<HostDirEntry> entries;
  err = files_.ListFolder(place.fd(), &entries);
  if (!err.ok()) return err;
  const std::string other = MatchingName(entries, name);
  // The exact name can turn up here if it was created after the failed open; it still counts as
  // missing.
  if (other.empty() || other == exact) return HostError::NoSuchFile();
  err = files_.OpenEntry(place.fd(), other, fd, info);
  if (err.ok()) *found = other;
  return err;
}

// Takes over fd and closes it on every way out.
HostError FolderWalk::ReadOpenLink(const WalkPlace& place, const std::string& name, int fd,
                                   const HostFileInfo& info, std::string* text) {
  // The count runs on over all links of this walk, nested ones too, so two links that point at
  // each other end in ELOOP instead of endless recursion.
  if (++links_ > kMaximumLinks) {
    CloseQuietly(files_, fd);
    return HostError::FromErrno(ELOOP);
  }
  // The empty name reads the link that fd is open on, so the text belongs to the link just
  // examined even if its name has since been given to something else.
  HostError err = files_.ReadLink(fd, "", text);
  CloseQuietly(files_, fd);
  if (!err.ok()) return err;
  // A link with no text leads nowhere, as the host has it.
  if (text->empty()) return HostError::NoSuchFile();
  return Report(WalkStep::Kind::kLink, place.PathOf(name), info, *text, place);
}

// Moves the place only on success; after an error it is still the folder it was.
HostError FolderWalk::Enter(WalkPlace* place, std::string_view name, NameMatch match,
                            std::string* found) {
  if (found != nullptr) *found = std::string(name);
  if (name.empty() || name == ".") return HostError();
  if (name == "..") return Up(place);
  int fd = -1;
  HostFileInfo info;
  std::string matched;
  HostError err = OpenMatching(*place, name, match, &fd, &info, &matched);
  if (!err.ok()) return err;
  if (found != nullptr) *found = matched;
  if (info.is_directory) {
    // Asked before the place changes, while fd still has to be closed by hand on a refusal.
    err = Report(WalkStep::Kind::kFolder, place->PathOf(matched), info, "", *place);
    if (!err.ok()) {
      CloseQuietly(files_, fd);
      return err;
    }
    WalkPlace next;
    next.folder_.Adopt(files_, fd, place->PathOf(matched));
    next.info_ = info;
    next.way_ = place->way_;
    // The way gets the spelling found on the disk, not the one asked for.
    next.way_.push_back({matched, info.identity});
    *place = std::move(next);
    return HostError();
  }
  if (!info.is_symlink) {
    CloseQuietly(files_, fd);
    return HostError::FromErrno(ENOTDIR);
  }
  std::string text;
  err = ReadOpenLink(*place, matched, fd, info, &text);
  if (!err.ok()) return err;
  // From the link's own folder; an absolute text from the root.
  WalkPlace start = *place;
  // Walks a copy, so a link that fails halfway leaves the place alone. The text must match
  // exactly, even when the caller's names may differ in case. From "/a", a link to "../b" ends at
  // "/b", with no trace of the link in the way.
  err = FollowToFolder(&start, text, NameMatch::kExact);
  if (!err.ok()) return err;
  *place = std::move(start);
  return HostError();
}

HostError FolderWalk::Up(WalkPlace* place) {
  // The root is its own parent, so ".." stays there and reports no step.
  if (place->way_.size() <= 1) return HostError();
  int fd = -1;
  HostFileInfo info;
  HostError err = files_.OpenEntry(place->fd(), "..", &fd, &info);
  if (!err.ok()) return err;
  std::vector<WalkPlace::Folder> way = place->way_;
  way.pop_back();
  // The parent must be the folder the walk came through. If "/a/b" is moved into "/c" meanwhile,
  // its ".." leads to "/c", not to the recorded "/a", and the walk stops.
  if (info.identity != way.back().identity) {
    CloseQuietly(files_, fd);
    return HostError::Moved();
  }
  WalkPlace up;
  up.info_ = info;
  up.way_ = std::move(way);
  // The path is built from the way, so the way has to be set first.
  up.folder_.Adopt(files_, fd, up.path());
  err = Report(WalkStep::Kind::kFolder, up.path(), info, "", *place);
  if (!err.ok()) return err;
  *place = std::move(up);
  return HostError();
}

// A missing name is no error: the result is ok, with exists false and the name as it was asked
// for.
HostError FolderWalk::Look(const WalkPlace& place, std::string_view name, NameMatch match,
                           WalkEntry* entry) {
  *entry = WalkEntry();
  entry->folder = place;
  entry->name = std::string(name);
  // Does not follow a link, so that the caller can decide whether to.
  HostError err = files_.GetEntryInfo(place.fd(), entry->name, false, &entry->info);
  if (err.ok()) {
    entry->exists = true;
    return err;
  }
  if (err != HostError::NoSuchFile()) return err;
  entry->info = HostFileInfo();
  if (match == NameMatch::kExact) return HostError();
  std::vector<HostDirEntry> entries;
  err = files_.ListFolder(place.fd(), &entries);
  // A folder that is gone holds no other spelling.
  if (err == HostError::NoSuchFile()) return HostError();
  if (!err.ok()) return err;
  const std::string other = MatchingName(entries, name);
  if (other.empty() || other == entry->name) return HostError();
  err = files_.GetEntryInfo(place.fd(), other, false, &entry->info);
  // The name found in the listing was gone again before it could be examined, which counts as
  // missing.
  if (err == HostError::NoSuchFile()) {
    entry->info = HostFileInfo();
    return HostError();
  }
  if (!err.ok()) return err;
  entry->name = other;
  entry->exists = true;
  return HostError();
}

HostError FolderWalk::FollowLink(const WalkEntry& link, WalkEntry* end) {
  int fd = -1;
  HostFileInfo info;
  // The name may have changed hands since Look, so what is opened now decides, not the older info
  // in the entry.
  HostError err = files_.OpenEntry(link.folder.fd(), link.name, &fd, &info);
  if (!err.ok()) return err;
  if (!info.is_symlink) {
    // No longer a link: what is there now is what counts.
    CloseQuietly(files_, fd);
    *end = link;
    end->info = info;
    return HostError();
  }
  std::string text;
  err = ReadOpenLink(link.folder, link.name, fd, info, &text);
  if (!err.ok()) return err;
  // From the link's own folder; an absolute text from the root.
  return FollowToEntry(link.folder, text, NameMatch::kExact, true, end);
}

// Moves the caller's place name by name, so a failure can leave it partway; Enter passes a copy
// for that reason.
HostError FolderWalk::FollowToFolder(WalkPlace* place, std::string_view path, NameMatch match) {
  if (IsAbsolute(path)) {
    HostError err = StartAtRoot(place);
    if (!err.ok()) return err;
  }
  for (std::string_view name : PathNames(path)) {
    HostError err = Enter(place, name, match);
    if (!err.ok()) return err;
  }
  return HostError();
}

HostError FolderWalk::FollowToEntry(const WalkPlace& start, std::string_view path, NameMatch match,
                                    bool follow_last, WalkEntry* end) {
  WalkPlace place = start;
  if (IsAbsolute(path)) {
    HostError err = StartAtRoot(&place);
    if (!err.ok()) return err;
  }
  const std::vector<std::string_view> names = PathNames(path);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    HostError err = Enter(&place, names[i], match);
    if (!err.ok()) return err;
  }
  const std::string_view last = names.back();
  // These name a folder itself, not an entry in one, so the result has an empty name and the
  // folder as its place: "/a/" ends in "/a".
  if (last.empty() || last == "." || last == "..") {
    if (last == "..") {
      HostError err = Up(&place);
      if (!err.ok()) return err;
    }
    *end = WalkEntry();
    end->info = place.info();
    end->folder = std::move(place);
    end->exists = true;
    return HostError();
  }
  HostError err = Look(place, last, match, end);
  if (!err.ok() || !follow_last || !end->exists || !end->info.is_symlink) return err;
  // A copy is needed, because FollowLink writes to end while it still reads the link.
  const WalkEntry link = *end;
  return FollowLink(link, end);
}

}  // namespace freshet
