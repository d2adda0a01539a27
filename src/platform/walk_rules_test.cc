/*
 * Runs both rules over walks of an in-memory file system, where owners and modes can be set
 * freely. Each case of the table starts from the layout that Usual builds, changes it, walks one
 * path and compares the fault found with the expected kind, step and bits. The second test sets
 * TrustedLinksOnly as the observer of a walk and checks which links stop it.
 */
#include "platform/walk_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/memory_host.h"

namespace freshet {
namespace {

// Two accounts that differ from root and from each other; the rules compare owners only for
// equality, so the numbers themselves do not matter.
constexpr uint32_t kBbs = 5000;
constexpr uint32_t kOther = 6000;

// / -> /srv -> /srv/bbs -> /srv/bbs/c, all root's and 0755 but the board's
// own folder c, which is bbs's; a layout changes the rest.
void Usual(MemoryHost& files) {
  // Relies on MakeDirectory making the missing parents too: /srv, /srv/bbs and /srv/bbs/c get
  // their owners below without being created one by one.
  files.MakeDirectory("/srv/bbs/c/sub");
  files.MakeDirectory("/tmp");
  files.MakeDirectory("/home/bbs/board");
  for (const char* path : {"/srv", "/srv/bbs", "/tmp", "/home"}) {
    files.SetOwner(path, 0, 0);
    files.SetMode(path, 0755);
  }
  // Replaces the 0755 that the loop has just set: /tmp is writable by everyone, but sticky.
  files.SetMode("/tmp", 01777);
  for (const char* path : {"/srv/bbs/c", "/srv/bbs/c/sub", "/home/bbs", "/home/bbs/board"}) {
    files.SetOwner(path, kBbs, kBbs);
    files.SetMode(path, 0755);
  }
}

// Makes a link at path that holds text. The cases need SetOwner to act on the link itself and not
// on what it leads to, since the rules judge by the link's owner.
void Link(MemoryHost& files, const char* text, const char* path, uint32_t owner) {
  files.MakeSymlink(text, path);
  files.SetOwner(path, owner, owner);
}

// One way to judge. layout runs after Usual, so it states only what differs. writable_bits is 0
// for kHandsOver, because FindWayFault sets the bits only for kWritable.
struct WayCase {
  const char* name;
  std::function<void(MemoryHost&)> layout;
  const char* path;  // walked from the root folder
  WayFault::Kind kind;
  const char* at;  // the path of the step at fault ("" when none)
  uint32_t writable_bits;
};

const auto kAsIs = [](MemoryHost&) {};

const WayCase kWays[] = {
    {"AllRootsButTheLast", kAsIs, "/srv/bbs/c", WayFault::Kind::kNone, "", 0},
    {"TheRootFolderAlone", kAsIs, "/", WayFault::Kind::kNone, "", 0},
    {"InTheOwnersHome", kAsIs, "/home/bbs/board", WayFault::Kind::kNone, "", 0},
    {"BeneathTheLastFolder", kAsIs, "/srv/bbs/c/sub", WayFault::Kind::kNone, "", 0},
    // Modes.
    {"AFolderItsGroupMayWrite", [](MemoryHost& f) { f.SetMode("/srv", 0775); }, "/srv/bbs/c",
     WayFault::Kind::kWritable, "/srv", 020},
    {"AFolderOthersMayWrite", [](MemoryHost& f) { f.SetMode("/srv/bbs", 0757); }, "/srv/bbs/c",
     WayFault::Kind::kWritable, "/srv/bbs", 002},
    {"AFolderAnyoneMayWrite", [](MemoryHost& f) { f.SetMode("/srv/bbs", 0777); }, "/srv/bbs/c",
     WayFault::Kind::kWritable, "/srv/bbs", 022},
    {"TheRootFolderItself", [](MemoryHost& f) { f.SetMode("/", 0777); }, "/srv/bbs/c",
     WayFault::Kind::kWritable, "/", 022},
    {"ASetGroupIdFolderItsGroupMayWrite", [](MemoryHost& f) { f.SetMode("/srv", 02775); },
     "/srv/bbs/c", WayFault::Kind::kWritable, "/srv", 020},
    {"AStickyFolderAnyoneMayWrite", [](MemoryHost& f) { f.SetMode("/srv", 01777); }, "/srv/bbs/c",
     WayFault::Kind::kNone, "", 0},
    {"TheLastFolderAnyoneMayWrite", [](MemoryHost& f) { f.SetMode("/srv/bbs/c", 0777); },
     "/srv/bbs/c", WayFault::Kind::kNone, "", 0},
    {"AFolderAnyoneMayWriteBeneathTheLast", [](MemoryHost& f) { f.SetMode("/srv/bbs/c", 0777); },
     "/srv/bbs/c/sub", WayFault::Kind::kWritable, "/srv/bbs/c", 022},
    {"ABoardInTmp",
     [](MemoryHost& f) {
       // /tmp is root's and sticky, so neither rule objects to a folder of another account in it.
       f.MakeDirectory("/tmp/b");
       f.SetOwner("/tmp/b", kBbs, kBbs);
     },
     "/tmp/b", WayFault::Kind::kNone, "", 0},
    // Owners.
    {"TheOwnersFolderHoldsRoots", [](MemoryHost& f) { f.SetOwner("/srv/bbs/c/sub", 0, 0); },
     "/srv/bbs/c/sub", WayFault::Kind::kHandsOver, "/srv/bbs/c", 0},
    {"TheOwnersFolderHoldsAnothers",
     [](MemoryHost& f) { f.SetOwner("/srv/bbs/c/sub", kOther, kOther); }, "/srv/bbs/c/sub",
     WayFault::Kind::kHandsOver, "/srv/bbs/c", 0},
    {"AnotherAccountAboveTheOwner", [](MemoryHost& f) { f.SetOwner("/srv/bbs", kOther, kOther); },
     "/srv/bbs/c", WayFault::Kind::kHandsOver, "/srv/bbs", 0},
    {"RootsFolderHoldsAnyones", [](MemoryHost& f) { f.SetOwner("/srv", kOther, kOther); }, "/srv",
     WayFault::Kind::kNone, "", 0},
    // Links.
    {"ALinkOfRootsToTheOwnersFolder", [](MemoryHost& f) { Link(f, "/srv/bbs/c", "/srv/c", 0); },
     "/srv/c", WayFault::Kind::kNone, "", 0},
    {"TheOwnersLinkToTheOwnersFolder",
     [](MemoryHost& f) { Link(f, "sub", "/srv/bbs/c/here", kBbs); }, "/srv/bbs/c/here",
     WayFault::Kind::kNone, "", 0},
    {"TheOwnersLinkFromTheRoot",
     [](MemoryHost& f) {
       // With /srv/bbs the owner's as well, the step into the link stays within one account. The
       // fault is the step out of it, since its absolute text leads back to root's entries.
       f.SetOwner("/srv/bbs", kBbs, kBbs);
       Link(f, "/tmp", "/srv/bbs/d", kBbs);
     },
     "/srv/bbs/d", WayFault::Kind::kHandsOver, "/srv/bbs/d", 0},
    {"TheOwnersLinkUpToRoots",
     [](MemoryHost& f) { Link(f, "../../../tmp", "/srv/bbs/c/up", kBbs); }, "/srv/bbs/c/up",
     WayFault::Kind::kHandsOver, "/srv/bbs/c/up", 0},
    {"TheOwnersLinkToAnothersFolder",
     [](MemoryHost& f) {
       // The folder above and the link are both the owner's, so the first change of account is
       // from the link to theirs.
       f.MakeDirectory("/srv/bbs/c/theirs");
       f.SetOwner("/srv/bbs/c/theirs", kOther, kOther);
       Link(f, "theirs", "/srv/bbs/c/link", kBbs);
     },
     "/srv/bbs/c/link", WayFault::Kind::kHandsOver, "/srv/bbs/c/link", 0},
    // A link that another account made in root's folder, to the owner's:
    // the other account could point it anywhere.
    {"AnothersLinkToTheOwnersFolder",
     [](MemoryHost& f) { Link(f, "/srv/bbs/c", "/srv/c", kOther); }, "/srv/c",
     WayFault::Kind::kHandsOver, "/srv/c", 0},
    {"ALinkOfRootsIntoAWritableFolder",
     [](MemoryHost& f) {
       // Takes away the sticky bit that Usual set. The link and the folders above it are root's
       // and pass; the fault is found only on the way that the link leads to.
       f.SetMode("/tmp", 0777);
       f.MakeDirectory("/tmp/b");
       f.SetOwner("/tmp/b", kBbs, kBbs);
       Link(f, "/tmp/b", "/srv/b", 0);
     },
     "/srv/b", WayFault::Kind::kWritable, "/tmp", 022},
};

class WayFaultTest : public ::testing::TestWithParam<WayCase> {};

// The order in the body matters: the layout has to be complete before the walk, because
// FindWayFault sees only the owners and modes that the walk recorded.
TEST_P(WayFaultTest, FindsTheFirstStepThatSomeoneElseCouldChange) {
  const WayCase& c = GetParam();
  MemoryHost files;
  Usual(files);
  c.layout(files);
  FolderWalk walk(files);
  WalkPlace place;
  // No observer is set, so the walk applies neither rule and has to succeed even on the ways at
  // fault.
  ASSERT_TRUE(walk.FollowToFolder(&place, c.path, NameMatch::kExact).ok());
  const WayFault fault = FindWayFault(walk.steps());
  EXPECT_EQ(fault.kind, c.kind);
  EXPECT_EQ(fault.ok(), c.kind == WayFault::Kind::kNone);
  if (!fault.ok()) {
    // An ASSERT, since the next line uses the step as an index.
    ASSERT_LT(fault.step, walk.steps().size());
    EXPECT_EQ(walk.steps()[fault.step].path, c.at);
    EXPECT_EQ(fault.writable_bits, c.writable_bits);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WayFaultTest, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<WayCase>& info) {
                           // gtest wants these names unique and made of letters, digits and
                           // underscores, so a new case in the table must keep to that.
                           return std::string(info.param.name);
                         });

// A walk of root's goes through root's own links only.
TEST(TrustedLinksOnly, StopsAtALinkOfAnotherAccount) {
  MemoryHost files;
  Usual(files);
  // This link and the next hold the same text and differ in where they stand and who owns them.
  Link(files, "/srv/bbs/c", "/srv/roots", 0);
  Link(files, "/srv/bbs/c", "/srv/bbs/c/owners", kBbs);
  files.WriteFile("/srv/bbs/c/sub/file", "x");
  Link(files, "sub/file", "/srv/bbs/c/file", kBbs);
  TrustedLinksOnly rule;
  struct Try {
    const char* path;
    // False where the path ends at a file; such a path is walked with FollowToEntry.
    bool to_folder;
    HostError error;
  };
  // The third path passes root's link and is stopped at owners beyond it: each link is judged by
  // itself. The last two lead to the same file, once directly and once through a link of kBbs.
  const Try tries[] = {
      {"/srv/roots/sub", true, HostError()},
      {"/srv/bbs/c/owners/sub", true, HostError::UntrustedLink()},
      {"/srv/roots/owners", true, HostError::UntrustedLink()},
      {"/srv/bbs/c/sub/file", false, HostError()},
      {"/srv/bbs/c/file", false, HostError::UntrustedLink()},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.path);
    // A new walk for each path, while the rule is shared: it holds nothing but the trusted user.
    FolderWalk walk(files);
    walk.set_observer(&rule);
    HostError err;
    if (t.to_folder) {
      WalkPlace place;
      err = walk.FollowToFolder(&place, t.path, NameMatch::kExact);
    } else {
      WalkPlace root;
      ASSERT_TRUE(walk.Root(&root).ok());
      WalkEntry end;
      // The only link on /srv/bbs/c/file is its last part, so the refusal expected there shows
      // that a link at the very end is judged too.
      err = walk.FollowToEntry(root, t.path, NameMatch::kExact, true, &end);
    }
    EXPECT_EQ(err, t.error) << err.Reason();
  }
  // Another trusted owner: that one's links only.
  TrustedLinksOnly owners(kBbs);
  // The rule trusts exactly one account. With kBbs as that account even root's link is refused,
  // and the owner's link, refused above, is followed.
  FolderWalk walk(files);
  walk.set_observer(&owners);
  WalkPlace place;
  EXPECT_EQ(walk.FollowToFolder(&place, "/srv/roots", NameMatch::kExact),
            HostError::UntrustedLink());
  EXPECT_TRUE(walk.FollowToFolder(&place, "/srv/bbs/c/owners", NameMatch::kExact).ok());
}

}  // namespace
}  // namespace freshet
