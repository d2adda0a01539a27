#include "run/board_account.h"

#include <gtest/gtest.h>

#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

constexpr uint32_t kBbs = 5000;
constexpr uint32_t kOther = 6000;
constexpr uint32_t kNoAccount = 7000;

const ProcessIdentity kRoot{0, 0, 0, 0, false, true};
const ProcessIdentity kBbsUser{kBbs, kBbs, kBbs, kBbs, false, false};
const ProcessIdentity kOtherUser{kOther, kOther, kOther, kOther, false, false};
// The board's account through a set-group-id program, and with a
// capability of its own.
const ProcessIdentity kBbsSetGid{kBbs, kBbs, kBbs, 0, true, false};
const ProcessIdentity kBbsCapable{kBbs, kBbs, kBbs, kBbs, false, true};

struct AccountCase {
  const char* name;
  ProcessIdentity identity;
  uint32_t owner;  // of the board's drive folder
  const char* user;
  bool drives_set;
  // What must come of it.
  const char* became;  // the account taken, "" for none
  bool refused;
  const char* failure;
  bool more_rights;
  bool warned;
};

class BoardAccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(BoardAccountTest, TakesTheAccountThatMustBeTaken) {
  const AccountCase& c = GetParam();
  MemoryHost files;
  files.MakeDirectory("/srv/bbs/c/WILDCAT");
  TestHost host(&files);
  if (c.drives_set) host.env["FRESHET_DRIVES"] = "C=/srv/bbs/c";
  host.working_directory = "/srv/bbs/c/WILDCAT";
  host.identity = c.identity;
  host.accounts = {{"bbs", kBbs, kBbs}, {"other", kOther, kOther}, {"root", 0, 0}};
  files.SetOwner(c.drives_set ? "/srv/bbs/c" : "/", c.owner, c.owner);
  DosMachine machine(host, host);
  AccountOutcome out = TakeBoardAccount(host, machine, c.user);
  EXPECT_EQ(!out.refusal.ok(), c.refused);
  EXPECT_EQ(out.refusal.problem().reason, c.failure);
  // What the run's failure lines name as the account it runs as.
  EXPECT_EQ(out.switched_to, c.became);
  if (std::string(c.became).empty()) {
    EXPECT_FALSE(host.became.has_value());
    EXPECT_EQ(out.note, "");
  } else {
    ASSERT_TRUE(host.became.has_value());
    EXPECT_EQ(host.became->name, c.became);
    EXPECT_NE(out.note, "");
  }
  EXPECT_EQ(out.more_rights_than_owner, c.more_rights);
  EXPECT_EQ(!out.warnings.empty(), c.warned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardAccountTest,
    ::testing::Values(
        AccountCase{"RootOnAnotherAccountsBoard", kRoot, kBbs, "", true, "bbs", false, "", false,
                    false},
        AccountCase{"RootOnABoardOfAUserWithoutAnAccount", kRoot, kNoAccount, "", true, "", true,
                    "the board's folder, drive C: /srv/bbs/c, belongs to user id 7000, which no "
                    "account has; give --user NAME",
                    false, false},
        AccountCase{"RootOnItsOwnBoard", kRoot, 0, "", true, "", false, "", false, false},
        AccountCase{"RootWithoutADriveMap", kRoot, 0, "", false, "", false, "", false, true},
        AccountCase{"RootToldToRunAsTheBoard", kRoot, kBbs, "bbs", true, "bbs", false, "", false,
                    false},
        AccountCase{"RootToldToRunAsAnotherAccount", kRoot, kBbs, "other", true, "other", false, "",
                    false, false},
        AccountCase{"RootToldToStayRootOnAnotherAccountsBoard", kRoot, kBbs, "root", true, "",
                    false, "", true, false},
        AccountCase{"TheBoardsOwnAccount", kBbsUser, kBbs, "", true, "", false, "", false, false},
        AccountCase{"AnotherUserKeepsItself", kOtherUser, kBbs, "", true, "", false, "", false,
                    false},
        AccountCase{"AUserToldToBeItself", kBbsUser, kBbs, "bbs", true, "", false, "", false,
                    false},
        AccountCase{"AUserCannotBecomeAnother", kOtherUser, kBbs, "bbs", true, "", true,
                    "--user bbs: only root can run as another account", false, false},
        AccountCase{"NoSuchAccount", kRoot, kBbs, "nosuch", true, "", true,
                    "--user nosuch: no such account", false, false},
        AccountCase{"SetGroupIdProgram", kBbsSetGid, kBbs, "", true, "", false, "", true, false},
        AccountCase{"CapabilitiesOfItsOwn", kBbsCapable, kBbs, "", true, "", false, "", true,
                    false}),
    [](const ::testing::TestParamInfo<AccountCase>& info) { return std::string(info.param.name); });

TEST(BoardAccount, RootRefusesABoardFolderItCannotLookAt) {
  MemoryHost files;
  files.MakeDirectory("/srv/elsewhere");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/srv/bbs/c";
  host.working_directory = "/srv/elsewhere";
  host.identity = kRoot;
  DosMachine machine(host, host);
  AccountOutcome out = TakeBoardAccount(host, machine, "");
  EXPECT_FALSE(out.refusal.ok());
  EXPECT_EQ(out.refusal.problem().reason,
            "cannot find the board's folder, drive C: /srv/bbs/c: No such file or directory; a "
            "run as root takes the account that owns it");
  EXPECT_FALSE(host.became.has_value());
}

TEST(BoardAccount, SaysWhomItRunsAs) {
  MemoryHost files;
  files.MakeDirectory("/srv/bbs/c/WILDCAT");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/srv/bbs/c";
  host.working_directory = "/srv/bbs/c/WILDCAT";
  host.identity = kRoot;
  host.accounts = {{"bbs", kBbs, 100}};
  files.SetOwner("/srv/bbs/c", kBbs, kBbs);
  DosMachine machine(host, host);
  AccountOutcome out = TakeBoardAccount(host, machine, "");
  EXPECT_EQ(out.note,
            "running as bbs (user id 5000, group id 100), the owner of the board's folder, drive "
            "C: /srv/bbs/c");
  EXPECT_EQ(host.identity.euid, kBbs);
}

}  // namespace
}  // namespace freshet
