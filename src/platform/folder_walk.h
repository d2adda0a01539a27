// Following a path on the host one entry at a time: the one way the program
// finds a file or a folder by its name.
//
// Every entry on the way is opened from the folder reached before it,
// without following a link (Folders::OpenEntry), so that what was looked at
// is what is used and nothing is reached by a path again. A symlink is read
// and its text followed by the walk itself: an absolute text from the root
// folder, a relative one from the folder that holds the link, and ".." back
// to the folder the walk came from. So the host never follows a link for the
// walk (a descriptor link in /proc leads only where its text says, never to
// the file behind the descriptor), and the walk always knows where it really
// is: every folder from the root down, by its name and its identity. A ".."
// that does not lead back to the folder recorded there (one on the way was
// moved meanwhile) stops the walk with HostError::Moved(); more than
// kMaximumLinks links in one walk stop it with ELOOP.
//
// Every folder and link that the walk passes is recorded (steps()) and shown
// to an observer, which may stop the walk: rules on whom to trust are made on
// top of it. Whether a place lies beneath a folder is a question of
// identities (WalkPlace::IsWithin), not of names.
//
// Names are matched exactly, or (NameMatch::kIgnoringCase) as a DOS disk
// matches them (MatchingName). A link's text is always matched exactly: it
// is the host's own.
#ifndef FRESHET_PLATFORM_FOLDER_WALK_H_
#define FRESHET_PLATFORM_FOLDER_WALK_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_folder.h"

namespace freshet {

enum class NameMatch { kExact, kIgnoringCase };

// The name among entries that name stands for on a DOS disk: an entry of
// exactly that spelling wins, otherwise the first entry, in byte order of
// the names, equal to it without regard to case (only the letters a to z
// match their capitals); "" when none is.
std::string MatchingName(const std::vector<HostDirEntry>& entries, std::string_view name);

// The names of a host path between its "/"s, empty ones too: "/a//b/" is
// "", "a", "", "b", "".
std::vector<std::string_view> PathNames(std::string_view path);

// A folder that a walk reached, open, and the way to it from the root folder.
// Copies share the folder's descriptor.
class WalkPlace {
 public:
  struct Folder {
    std::string name;  // "" for the root folder
    FileIdentity identity;
  };

  bool is_open() const { return folder_.is_open(); }
  int fd() const { return folder_.fd(); }
  const HostFolder& folder() const { return folder_; }
  // What the folder is: its identity, owner, group and mode.
  const HostFileInfo& info() const { return info_; }
  // The folders from the root down to this one.
  const std::vector<Folder>& way() const { return way_; }
  // Its host path: "/", "/srv/bbs/c".
  std::string path() const;
  // The host path of an entry in it.
  std::string PathOf(std::string_view name) const;
  // Whether the folder of that identity is this one or one on the way to it.
  bool IsWithin(const FileIdentity& folder) const;

 private:
  friend class FolderWalk;
  HostFolder folder_;
  HostFileInfo info_;
  std::vector<Folder> way_;
};

// What a name in a folder turned out to be.
struct WalkEntry {
  WalkPlace folder;  // the folder that holds it
  std::string name;  // its name there as on the disk, or as given when none matched
  bool exists = false;
  HostFileInfo info;  // the entry itself, when it exists
};

// A folder or a link that a walk passed.
struct WalkStep {
  enum class Kind { kFolder, kLink };
  Kind kind = Kind::kFolder;
  std::string path;   // where it is on the host
  HostFileInfo info;  // the entry itself: what it is, its owner, group and mode
  std::string text;   // a link's text
};

class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  // The walk passes step, an entry of the folder `in` (the root folder
  // itself has no folder: `in` is then the root too). A failure stops the
  // walk with it.
  virtual HostError Passing(const WalkStep& step, const WalkPlace& in) = 0;
};

class FolderWalk {
 public:
  // The links one walk follows at most, as the host's own limit.
  static constexpr int kMaximumLinks = 40;

  // Over files; root, when given, is the root folder, opened before.
  explicit FolderWalk(FileSystem& files, const WalkPlace* root = nullptr);

  void set_observer(WalkObserver* observer) { observer_ = observer; }
  // Every folder and link passed so far.
  const std::vector<WalkStep>& steps() const { return steps_; }

  // The root folder (opened at the first call).
  HostError Root(WalkPlace* root);
  // The root folder once opened (closed before).
  const WalkPlace& root() const { return root_; }

  // Goes from *place into its entry name: a folder is entered, a link
  // followed as far as it leads; "." stays, ".." goes up. Fails with ENOENT
  // when no entry matches, ENOTDIR when it is no folder (nor leads to one).
  // *found is the name matched (the link's own name for a link).
  HostError Enter(WalkPlace* place, std::string_view name, NameMatch match,
                  std::string* found = nullptr);
  // Goes up from *place to the folder it lies in (the root stays the root).
  HostError Up(WalkPlace* place);
  // The entry name of place itself, never followed: *entry says whether it
  // exists (then with the name as on the disk), and what it is.
  HostError Look(const WalkPlace& place, std::string_view name, NameMatch match, WalkEntry* entry);
  // Where the link `link` (a WalkEntry that Look found to be one) leads,
  // through every link on the way: the entry its text ends at, which need
  // not exist.
  HostError FollowLink(const WalkEntry& link, WalkEntry* end);
  // Follows a host path from *place (an absolute one from the root folder),
  // every link on it followed, to the folder it names.
  HostError FollowToFolder(WalkPlace* place, std::string_view path, NameMatch match);
  // The same to the entry the path names: its last name itself, or with
  // follow_last what it leads to. A path that ends in "/", "." or ".." ends
  // at that folder: *end is then the folder (name "").
  HostError FollowToEntry(const WalkPlace& place, std::string_view path, NameMatch match,
                          bool follow_last, WalkEntry* end);

 private:
  // Opens the entry that name stands for in place: *found its name.
  HostError OpenMatching(const WalkPlace& place, std::string_view name, NameMatch match, int* fd,
                         HostFileInfo* info, std::string* found);
  // Reads the link open at fd (closed here) in place, reports it, and
  // returns its text.
  HostError ReadOpenLink(const WalkPlace& place, const std::string& name, int fd,
                         const HostFileInfo& info, std::string* text);
  // The root folder, reported as passed.
  HostError StartAtRoot(WalkPlace* place);
  HostError Report(WalkStep::Kind kind, std::string path, const HostFileInfo& info,
                   std::string text, const WalkPlace& in);

  FileSystem& files_;
  WalkPlace root_;
  WalkObserver* observer_ = nullptr;
  std::vector<WalkStep> steps_;
  int links_ = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_FOLDER_WALK_H_
