/*
 * Builds a new file under a temporary name beside the old one, then renames it over the old name.
 * Begin clears leftovers and creates the file, Write fills it, and Commit syncs it before the
 * rename; Abandon, which the destructor also calls, undoes whatever is unfinished. The descriptor
 * and the temporary name carry the state between these calls: -1 and an empty string mean that
 * there is nothing to undo. The functions at the end sync the folders that hold the renamed files.
 */
#include "platform/replacing_file.h"

namespace freshet {
namespace {

constexpr char kTemporaryPrefix[] = ".";
constexpr char kTemporarySuffix[] = ".tmp";

// Compared by ASCII ranges rather than with isalnum, so that the locale has no say and a negative
// char is simply refused.
bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string TemporaryStem(const std::string& name) {
  return kTemporaryPrefix + name + ".";
}

}  // namespace

// The length is compared first, which keeps the later compares and the loop inside candidate. For
// the name a, ".a.Ab3dE9xZ.tmp" has 3 + 8 + 4 = 15 characters and matches; ".a.b.Ab3dE9xZ.tmp", a
// temporary file of a.b, has 17 and does not.
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
  const std::string stem = TemporaryStem(name);
  const std::string suffix = kTemporarySuffix;
  if (candidate.size() != stem.size() + kTemporaryRandomLength + suffix.size()) return false;
  if (candidate.compare(0, stem.size(), stem) != 0) return false;
  if (candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = stem.size(); i < stem.size() + kTemporaryRandomLength; ++i) {
    if (!IsLetterOrDigit(candidate[i])) return false;
  }
  return true;
}

HostError ReplacingFile::Inspect(FileSystem& host, int folder, const std::string& name,
                                 OldFile* old) {
  *old = OldFile();
  HostFileInfo itself;
  HostError err = host.GetEntryInfo(folder, name, false, &itself);
  // A missing name is an answer and not a failure: old keeps its defaults, with exists false.
  if (err == HostError::NoSuchFile()) return HostError();
  if (!err.ok()) return err;
  old->exists = true;
  old->is_symlink = itself.is_symlink;
  old->is_regular = itself.is_regular;
  old->is_directory = itself.is_directory;
  old->is_special = !itself.is_symlink && !itself.is_regular && !itself.is_directory;
  if (!itself.is_symlink) {
    old->leads_to_file = true;
    old->identity = itself.identity;
    return HostError();
  }
  // Where the symlink leads, when anywhere: only looked at, never opened.
  HostFileInfo target;
  // A dangling link is no error either: exists and is_symlink are true while leads_to_file stays
  // false.
  if (host.GetEntryInfo(folder, name, true, &target).ok()) {
    old->leads_to_file = true;
    old->identity = target.identity;
  }
  return HostError();
}

void ReplacingFile::RemoveLeftovers(int folder, const std::string& name) {
  // Best effort: a temporary file that cannot be removed never keeps the
  // file from being written, since every process makes a name of its own.
  std::vector<HostDirEntry> entries;
  if (!host_.ListFolder(folder, &entries).ok()) return;
  for (const HostDirEntry& entry : entries) {
    // The name alone does not show that a file is abandoned, since another process may still be
    // writing it under its lock; hence RemoveAbandoned below and not Remove.
    if (entry.is_directory || !IsTemporaryOf(entry.name, name)) continue;
    bool removed = false;
    HostError ignored = host_.RemoveAbandoned(folder, entry.name, &removed);
    (void)ignored;
  }
}

HostError ReplacingFile::Begin(int folder, const std::string& name, const OldFile& old,
                               AttributeCopy* kept) {
  // An unfinished file of an earlier Begin goes first: Create overwrites fd_ and temporary_, and
  // the old file could then no longer be closed or removed.
  Abandon();
  *kept = AttributeCopy();
  RemoveLeftovers(folder, name);
  return Create(folder, name, old, kept);
}

HostError ReplacingFile::Try(int folder, const std::string& name, const OldFile& old,
                             AttributeCopy* kept) {
  Abandon();
  *kept = AttributeCopy();
  HostError err = Create(folder, name, old, kept);
  // Done after success as well as failure; err and *kept already hold the answer.
  Abandon();
  return err;
}

HostError ReplacingFile::Create(int folder, const std::string& name, const OldFile& old,
                                AttributeCopy* kept) {
  int fd = -1;
  std::string temporary;
  HostError err =
      host_.CreateTemporary(folder, TemporaryStem(name), kTemporarySuffix, &temporary, &fd);
  if (!err.ok()) return err;
  // Recorded before the attributes are copied, so that Abandon can find the file when the copy
  // fails.
  folder_ = folder;
  name_ = name;
  temporary_ = temporary;
  fd_ = fd;
  if (old.exists && old.is_regular) {
    err = host_.CopyAttributes(folder, name, fd, kept);
    // An old file removed in the meantime leaves the new one as a new file
    // is.
    if (!err.ok() && err != HostError::NoSuchFile()) {
      Abandon();
      return err;
    }
  }
  return HostError();
}

HostError ReplacingFile::Write(const void* data, size_t n) {
  return host_.Write(fd_, data, n);
}

HostError ReplacingFile::Sync() {
  return host_.Sync(fd_, SyncKind::kDataAndAttributes);
}

HostError ReplacingFile::Replace() {
  // Renamed while it is open, so that it stays locked (a later process
  // leaves it alone) until it has its name.
  HostError err = host_.Rename(folder_, temporary_, name_);
  // The fields stay set on failure, so Abandon or the destructor still removes the temporary file.
  if (!err.ok()) return err;
  // The temporary name is gone after the rename, and a later Abandon must not try to remove it.
  temporary_.clear();
  // What was written is durable; closing cannot lose it.
  HostError ignored = host_.Close(fd_);
  (void)ignored;
  fd_ = -1;
  return HostError();
}

HostError ReplacingFile::Commit() {
  HostError err = Sync();
  if (!err.ok()) return err;
  return Replace();
}

// Each half tests its own field, so a second call, or one after Replace, does nothing. The removal
// is made in folder_, which therefore has to be open still.
void ReplacingFile::Abandon() {
  if (fd_ >= 0) {
    HostError ignored = host_.Close(fd_);
    (void)ignored;
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    HostError ignored = host_.Remove(folder_, temporary_);
    (void)ignored;
  }
  temporary_.clear();
}

std::vector<HostError> SyncEachFolder(FileSystem& host, const std::vector<HostFolder>& folders) {
  std::vector<HostError> results(folders.size());
  // The folders synced so far, and the result of each.
  std::vector<std::pair<FileIdentity, HostError>> synced;
  for (size_t i = 0; i < folders.size(); ++i) {
    const HostFolder& folder = folders[i];
    // A folder that is not open keeps the default HostError(), which counts as success.
    if (!folder.is_open()) continue;
    // The same folder reached under two paths is synced once.
    HostFileInfo info;
    const bool known = host.GetEntryInfo(folder.fd(), ".", false, &info).ok();
    bool seen = false;
    for (const auto& [identity, result] : synced) {
      if (known && identity == info.identity) {
        // A repeated folder takes over the first result, a failure too: for A, B, A where A fails,
        // results 0 and 2 both hold its error, and B is still synced.
        results[i] = result;
        seen = true;
      }
    }
    if (seen) continue;
    results[i] = host.SyncFolder(folder.fd());
    // Without an identity a folder cannot be matched with a later one, so it is not remembered.
    if (known) synced.emplace_back(info.identity, results[i]);
  }
  return results;
}

HostError SyncFolders(FileSystem& host, const std::vector<HostFolder>& folders,
                      std::string* failed) {
  const std::vector<HostError> results = SyncEachFolder(host, folders);
  for (size_t i = 0; i < folders.size(); ++i) {
    if (!results[i].ok()) {
      *failed = folders[i].path();
      return results[i];
    }
  }
  return HostError();
}

}  // namespace freshet
