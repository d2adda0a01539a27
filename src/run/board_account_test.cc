#include "run/board_account.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/fault_host.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

constexpr uint32_t kBbs = 5000;
constexpr uint32_t kOther = 6000;
// Left out of host.accounts, so a folder with this owner leads to no account.
constexpr uint32_t kNoAccount = 7000;

// The last two values are secure and capable. Root is capable here, yet on a board of owner 0 it
// has no more rights, because MoreRightsThan answers for root before it looks at capable.
const ProcessIdentity kRoot{0, 0, 0, 0, false, true};
const ProcessIdentity kBbsUser{kBbs, kBbs, kBbs, kBbs, false, false};
const ProcessIdentity kOtherUser{kOther, kOther, kOther, kOther, false, false};
// The board's account through a set-group-id program, and with a
// capability of its own.
const ProcessIdentity kBbsSetGid{kBbs, kBbs, kBbs, 0, true, false};
const ProcessIdentity kBbsCapable{kBbs, kBbs, kBbs, kBbs, false, true};

// The folders a board's way passes, all root's and 0755 but what a layout
// changes: / -> /srv -> /srv/bbs -> /srv/bbs/c (drive C:, the board's
// folder, bbs's) -> WILDCAT; /srv/cdrom for a drive D:.
void UsualBoard(MemoryHost& files) {
  files.MakeDirectory("/srv/bbs/c/WILDCAT");
  files.MakeDirectory("/srv/cdrom");
  files.MakeDirectory("/tmp");
  for (const char* path : {"/srv", "/srv/bbs", "/srv/cdrom", "/tmp"}) {
    files.SetOwner(path, 0, 0);
    files.SetMode(path, 0755);
  }
  files.SetMode("/tmp", 01777);
  files.SetOwner("/srv/bbs/c", kBbs, kBbs);
  files.SetOwner("/srv/bbs/c/WILDCAT", kBbs, kBbs);
}

// The drive folder swapped for a link of the owner's, who owns the folder
// above it, to the root-owned sticky /tmp.
void SwappedForALinkToTmp(MemoryHost& files) {
  files.SetOwner("/srv/bbs", kBbs, kBbs);
  files.MakeDirectory("/srv/bbs/old");
  files.MakeSymlink("/tmp", "/srv/bbs/c2");
  files.SetOwner("/srv/bbs/c2", kBbs, kBbs);
}

struct AccountCase {
  const char* name;
  ProcessIdentity identity;
  const char* user;
  const char* drives;  // FRESHET_DRIVES; nullptr: unset
  std::function<void(MemoryHost&)> layout;
  // What must come of it.
  const char* became;   // the account taken, "" for none
  const char* failure;  // "" when the run may start
  bool stays_root;
  bool more_rights;
  bool warned;
};

const char kC[] = "C=/srv/bbs/c";
const auto kAsIs = [](MemoryHost&) {};

const AccountCase kCases[] = {
    {"RootOnAnotherAccountsBoard", kRoot, "", kC, kAsIs, "bbs", "", false, false, false},
    {"RootOnABoardOfAUserWithoutAnAccount", kRoot, "", kC,
     [](MemoryHost& f) { f.SetOwner("/srv/bbs/c", kNoAccount, kNoAccount); }, "",
     "cannot choose the account to run as: drive C:'s folder /srv/bbs/c belongs to user id "
     "7000, which no account has; give --user NAME",
     false, false, false},
    {"RootOnItsOwnBoard", kRoot, "", kC, [](MemoryHost& f) { f.SetOwner("/srv/bbs/c", 0, 0); }, "",
     "cannot choose the account to run as: drive C:'s folder /srv/bbs/c belongs to root; give "
     "--user NAME (--user root for a board that root alone writes)",
     false, false, false},
    {"RootWithoutADriveMap", kRoot, "", nullptr, kAsIs, "",
     "cannot choose the account to run as: FRESHET_DRIVES is not set, so drive C: is the host's "
     "root folder /, which belongs to root; set FRESHET_DRIVES to the board's folders, or give "
     "--user NAME (--user root for a board that root alone writes)",
     false, false, false},
    {"RootWithoutADriveMapToldToStayRoot", kRoot, "root", nullptr, kAsIs, "root", "", true, true,
     true},
    // The folder above the drive's is the owner's: it swaps the drive's
    // folder for a link to a sticky folder of root's.
    {"TheOwnersLinkToASharedFolderOfRoots", kRoot, "", "C=/srv/bbs/c2", SwappedForALinkToTmp, "",
     "cannot choose the account to run as: the way to drive C:'s folder /srv/bbs/c2 is not safe: "
     "the link /srv/bbs/c2 belongs to bbs (user id 5000) and leads on to /, which belongs to "
     "root, so bbs (user id 5000) could point it anywhere; give --user NAME",
     false, false, false},
    // A folder of root's that the owner's folder holds.
    {"ARootFolderInTheOwnersFolder", kRoot, "", "C=/srv/bbs/c/WILDCAT",
     [](MemoryHost& f) { f.SetOwner("/srv/bbs/c/WILDCAT", 0, 0); }, "",
     "cannot choose the account to run as: the way to drive C:'s folder /srv/bbs/c/WILDCAT is not "
     "safe: the folder /srv/bbs/c belongs to bbs (user id 5000) and leads on to "
     "/srv/bbs/c/WILDCAT, which belongs to root, so bbs (user id 5000) could swap it; give --user "
     "NAME",
     false, false, false},
    {"AFolderOnTheWayThatItsGroupMayWrite", kRoot, "", kC,
     [](MemoryHost& f) {
       f.SetOwner("/srv", 0, 50);
       f.SetMode("/srv", 02775);
     },
     "",
     "cannot choose the account to run as: the way to drive C:'s folder /srv/bbs/c is not safe: "
     "the folder /srv may be written by its group (group id 50) and is not sticky, so another "
     "account could swap what lies beneath it; give --user NAME",
     false, false, false},
    {"AFolderOnTheWayThatAnyoneMayWrite", kRoot, "", kC,
     [](MemoryHost& f) { f.SetMode("/srv/bbs", 0777); }, "",
     "cannot choose the account to run as: the way to drive C:'s folder /srv/bbs/c is not safe: "
     "the folder /srv/bbs may be written by its group (group id 0) and by others and is not "
     "sticky, so another account could swap what lies beneath it; give --user NAME",
     false, false, false},
    // A sticky folder's entries are changed only by their owners.
    {"AStickyFolderOnTheWay", kRoot, "", kC, [](MemoryHost& f) { f.SetMode("/srv", 01777); }, "bbs",
     "", false, false, false},
    // The drive's folder may be written by the board's group: that is the
    // owner's business, not the way's.
    {"ADriveFolderItsGroupMayWrite", kRoot, "", kC,
     [](MemoryHost& f) { f.SetMode("/srv/bbs/c", 02775); }, "bbs", "", false, false, false},
    // Links of root's own are followed; so is one of the owner's to the
    // owner's own folder.
    {"ThroughALinkOfRoots", kRoot, "", "C=/srv/board",
     [](MemoryHost& f) {
       f.MakeSymlink("/srv/bbs/c", "/srv/board");
       f.SetOwner("/srv/board", 0, 0);
     },
     "bbs", "", false, false, false},
    {"ThroughTheOwnersLinkToItsOwnFolder", kRoot, "", "C=/srv/bbs/c/BOARD",
     [](MemoryHost& f) {
       f.MakeSymlink("WILDCAT", "/srv/bbs/c/BOARD");
       f.SetOwner("/srv/bbs/c/BOARD", kBbs, kBbs);
     },
     "bbs", "", false, false, false},
    {"TheOwnersLinkBackUpToRoots", kRoot, "", "C=/srv/bbs/c/UP",
     [](MemoryHost& f) {
       f.MakeSymlink("../../cdrom", "/srv/bbs/c/UP");
       f.SetOwner("/srv/bbs/c/UP", kBbs, kBbs);
       f.SetOwner("/srv/cdrom", kBbs, kBbs);
     },
     "",
     "cannot choose the account to run as: the way to drive C:'s folder /srv/bbs/c/UP is not "
     "safe: the link /srv/bbs/c/UP belongs to bbs (user id 5000) and leads on to /srv/bbs, which "
     "belongs to root, so bbs (user id 5000) could point it anywhere; give --user NAME",
     false, false, false},
    // Every drive's folder counts.
    {"TwoDrivesOfTheOwner", kRoot, "", "C=/srv/bbs/c;D=/srv/cdrom",
     [](MemoryHost& f) { f.SetOwner("/srv/cdrom", kBbs, kBbs); }, "bbs", "", false, false, false},
    {"ASecondDriveOfRoots", kRoot, "", "C=/srv/bbs/c;D=/srv/cdrom", kAsIs, "",
     "cannot choose the account to run as: drive D:'s folder /srv/cdrom belongs to root; give "
     "--user NAME (--user root for a board that root alone writes)",
     false, false, false},
    {"DrivesOfTwoAccounts", kRoot, "", "C=/srv/bbs/c;D=/srv/cdrom",
     [](MemoryHost& f) { f.SetOwner("/srv/cdrom", kOther, kOther); }, "",
     "cannot choose the account to run as: the drives' folders belong to several accounts: C: "
     "/srv/bbs/c to bbs (user id 5000), D: /srv/cdrom to other (user id 6000); give --user NAME",
     false, false, false},
    {"ADriveFolderThatIsNotThere", kRoot, "", "C=/srv/bbs/c;E=/srv/none", kAsIs, "",
     "cannot choose the account to run as: drive E:'s folder /srv/none cannot be looked at: No "
     "such file or directory; give --user NAME",
     false, false, false},
    // --user takes the account it names, whatever the folders are.
    {"RootToldToRunAsTheBoard", kRoot, "bbs", kC, kAsIs, "bbs", "", false, false, false},
    {"RootToldToRunAsAnotherAccount", kRoot, "other", kC, kAsIs, "other", "", false, false, false},
    {"RootToldToRunAsTheBoardOfAnUnsafeWay", kRoot, "bbs", "C=/srv/bbs/c2", SwappedForALinkToTmp,
     "bbs", "", false, false, false},
    {"RootToldToStayRootOnAnotherAccountsBoard", kRoot, "root", kC, kAsIs, "root", "", true, true,
     false},
    {"RootToldToStayRootOnItsOwnBoard", kRoot, "root", kC,
     [](MemoryHost& f) { f.SetOwner("/srv/bbs/c", 0, 0); }, "root", "", true, true, false},
    {"NoSuchAccount", kRoot, "nosuch", kC, kAsIs, "", "--user nosuch: no such account", false,
     false, false},
    // Runs that are not root's keep their account.
    {"TheBoardsOwnAccount", kBbsUser, "", kC, kAsIs, "", "", false, false, false},
    {"AnotherUserKeepsItself", kOtherUser, "", kC, kAsIs, "", "", false, false, false},
    {"AUserOnAnUnsafeWay", kBbsUser, "", "C=/srv/bbs/c2", SwappedForALinkToTmp, "", "", false,
     false, false},
    {"AUserToldToBeItself", kBbsUser, "bbs", kC, kAsIs, "", "", false, false, false},
    {"AUserCannotBecomeAnother", kOtherUser, "bbs", kC, kAsIs, "",
     "--user bbs: only root can run as another account", false, false, false},
    {"SetGroupIdProgram", kBbsSetGid, "", kC, kAsIs, "", "", false, true, false},
    {"CapabilitiesOfItsOwn", kBbsCapable, "", kC, kAsIs, "", "", false, true, false},
};

class BoardAccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(BoardAccountTest, TakesTheAccountThatMustBeTaken) {
  const AccountCase& c = GetParam();
  MemoryHost files;
  UsualBoard(files);
  c.layout(files);
  TestHost host(&files);
  if (c.drives != nullptr) host.env["FRESHET_DRIVES"] = c.drives;
  host.working_directory = "/srv/bbs/c/WILDCAT";
  host.identity = c.identity;
  host.accounts = {{"bbs", kBbs, kBbs}, {"other", kOther, kOther}, {"root", 0, 0}};
  AccountOutcome out = TakeRunAccount(host, host, host, c.user);
  EXPECT_EQ(!out.refusal.ok(), std::string(c.failure) != "");
  EXPECT_EQ(out.refusal.problem().reason, c.failure);
  // What the run's failure lines name as the account it runs as: none for
  // root that stays root.
  EXPECT_EQ(out.switched_to, std::string(c.became) == "root" ? "" : c.became);
  if (std::string(c.became).empty()) {
    EXPECT_FALSE(host.became.has_value());
    EXPECT_EQ(out.note, "");
  } else {
    ASSERT_TRUE(host.became.has_value());
    EXPECT_EQ(host.became->name, c.became);
    // Said when the run is no longer root.
    EXPECT_EQ(out.note != "", std::string(c.became) != "root");
  }
  EXPECT_EQ(out.stays_root, c.stays_root);
  EXPECT_EQ(out.more_rights_than_owner, c.more_rights);
  EXPECT_EQ(!out.warnings.empty(), c.warned);
  // Whatever came of it, nothing the walk opened is left open.
  EXPECT_EQ(files.open_descriptors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardAccountTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AccountCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(BoardAccount, SaysWhomItRunsAs) {
  MemoryHost files;
  UsualBoard(files);
  files.SetOwner("/srv/cdrom", kBbs, kBbs);
  TestHost host(&files);
  host.working_directory = "/srv/bbs/c/WILDCAT";
  host.identity = kRoot;
  host.accounts = {{"bbs", kBbs, 100}};
  host.env["FRESHET_DRIVES"] = "C=/srv/bbs/c";
  AccountOutcome out = TakeRunAccount(host, host, host, "");
  EXPECT_EQ(out.note,
            "running as bbs (user id 5000, group id 100), the owner of the board's folder, drive "
            "C: /srv/bbs/c");
  EXPECT_EQ(host.identity.euid, kBbs);
  host.identity = kRoot;
  host.env["FRESHET_DRIVES"] = "C=/srv/bbs/c;D=/srv/cdrom";
  out = TakeRunAccount(host, host, host, "");
  EXPECT_EQ(out.note,
            "running as bbs (user id 5000, group id 100), the owner of the drives' folders, C: "
            "/srv/bbs/c, D: /srv/cdrom");
  host.identity = kRoot;
  out = TakeRunAccount(host, host, host, "bbs");
  EXPECT_EQ(out.note, "running as bbs (user id 5000, group id 100), as --user names");
}

// --user switches before any folder is looked at: the switch is the run's
// first host call, and nothing of the board's is opened before it.
TEST(BoardAccount, TheNamedAccountIsTakenBeforeAnyFolderIsLookedAt) {
  for (const char* user : {"bbs", "root"}) {
    SCOPED_TRACE(user);
    MemoryHost files;
    UsualBoard(files);
    TestHost test(&files);
    test.env["FRESHET_DRIVES"] = "C=/srv/bbs/c";
    test.working_directory = "/srv/bbs/c/WILDCAT";
    test.identity = kRoot;
    test.accounts = {{"bbs", kBbs, kBbs}, {"root", 0, 0}};
    FaultHost host(test.host());
    AccountOutcome out = TakeRunAccount(host, host, test, user);
    EXPECT_TRUE(out.refusal.ok()) << out.refusal.problem().reason;
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].function, "BecomeAccount");
    ASSERT_TRUE(test.became.has_value());
    EXPECT_EQ(test.became->name, user);
  }
}

}  // namespace
}  // namespace freshet
