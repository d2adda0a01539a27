/*
 * Checks the account file parsing at three levels: on literal text, against the accounts that
 * getpwent lists on this machine, and through PosixAccounts set to read files from a temporary
 * folder. The literal passwd text serves both the table of lookups by name and the lookups by user
 * id. The last test may change the process's user, so its body goes through RunIsolated and
 * returns a text that names the first step to fail, or an empty one.
 */
#include "platform/account_files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix_accounts.h"
#include "testing/process.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// A passwd file with every kind of line that is not an entry.
const char kPasswd[] =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a remark\n"
    "+nisuser::::::\n"
    "-blocked::::::\n"
    "short:x:1:1\n"
    "badid:x:12a:1:::\n"
    "huge:x:4294967296:1:::\n"
    ":x:7:7:::\n"
    "bobby:x:1001:1001:Bobby:/home/bobby:/bin/sh\n"
    "bob:x:1000:100:Bob:/home/bob:/bin/sh\r\n"
    "bob:x:2000:2000:second bob:/:/bin/false\n"
    "top:x:4294967295:5::/:\n"
    "last:x:3000:3000:::";

// One lookup by name; want is nullopt where no account may be found.
struct AccountCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* label;
  std::string name;
  std::optional<Account> want;
};

// GoogleTest finds this by argument-dependent lookup and shows the label for a case in place of
// the struct's raw bytes.
void PrintTo(const AccountCase& c, std::ostream* os) {
  *os << c.label;
}

class ByName : public ::testing::TestWithParam<AccountCase> {};

TEST_P(ByName, FindsTheFirstWholeEntry) {
  const std::optional<Account> got = FindAccountByName(kPasswd, GetParam().name);
  // An assertion that ends the test, because the lines below dereference both optionals.
  ASSERT_EQ(got.has_value(), GetParam().want.has_value());
  if (!got) return;
  EXPECT_EQ(got->name, GetParam().want->name);
  EXPECT_EQ(got->uid, GetParam().want->uid);
  EXPECT_EQ(got->gid, GetParam().want->gid);
}

// "bob" must give 1000 from the line that ends in a carriage return, not 2000 from the later line.
// The ids meet the limit from both sides: 4294967295 is accepted and 4294967296 is refused.
INSTANTIATE_TEST_SUITE_P(
    Passwd, ByName,
    ::testing::Values(AccountCase{"Root", "root", Account{"root", 0, 0}},
                      AccountCase{"FirstOfTwoWithACarriageReturn", "bob",
                                  Account{"bob", 1000, 100}},
                      AccountCase{"NotAPrefixOfALongerName", "bobb", std::nullopt},
                      AccountCase{"LongerName", "bobby", Account{"bobby", 1001, 1001}},
                      AccountCase{"LargestId", "top", Account{"top", 4294967295u, 5}},
                      AccountCase{"LastLineWithoutLineEnd", "last", Account{"last", 3000, 3000}},
                      AccountCase{"CompatibilityLine", "+nisuser", std::nullopt},
                      AccountCase{"CompatibilityLineName", "nisuser", std::nullopt},
                      AccountCase{"TooFewFields", "short", std::nullopt},
                      AccountCase{"IdNotANumber", "badid", std::nullopt},
                      AccountCase{"IdTooLarge", "huge", std::nullopt},
                      AccountCase{"EmptyName", "", std::nullopt},
                      AccountCase{"Remark", "# a remark", std::nullopt}),
    [](const ::testing::TestParamInfo<AccountCase>& info) { return info.param.label; });

TEST(AccountFiles, ByUidTheFirstEntryOfThatId) {
  EXPECT_EQ(FindAccountByUid(kPasswd, 1000)->name, "bob");
  // A search by id reaches the second "bob" line, which a search by name stops short of.
  EXPECT_EQ(FindAccountByUid(kPasswd, 2000)->name, "bob");
  EXPECT_EQ(FindAccountByUid(kPasswd, 0)->name, "root");
  EXPECT_FALSE(FindAccountByUid(kPasswd, 7).has_value());  // the entry without a name
  // The id "12a" must not be read as 12.
  EXPECT_FALSE(FindAccountByUid(kPasswd, 12).has_value());
}

TEST(AccountFiles, GroupsArePrimaryFirstThenEveryGroupListingTheName) {
  const char kGroup[] =
      "users:x:100:\n"
      "wheel:x:10:root,bob\n"
      "bobbys:x:20:bobby\n"
      "audio:x:29:alice,bob,carol\r\n"
      "again:x:100:bob\n"
      "broken:x:9z:bob\n"
      "+:::\n"
      "last:x:30:bob";
  // The "again" line repeats the primary group 100 and adds nothing, and "9z" is no number. The
  // others follow in file order: 10, 29, 30.
  EXPECT_EQ(GroupsOfAccount(kGroup, {"bob", 1000, 100}), (std::vector<uint32_t>{100, 10, 29, 30}));
  // 1001 leads although no line has that number.
  EXPECT_EQ(GroupsOfAccount(kGroup, {"bobby", 1001, 1001}), (std::vector<uint32_t>{1001, 20}));
  EXPECT_EQ(GroupsOfAccount("", {"bob", 1000, 100}), (std::vector<uint32_t>{100}));
}

// What the files give is what the name service gives for the same accounts
// on this machine.
TEST(AccountFiles, TheSystemsOwnFilesAgreeWithTheNameService) {
  const std::string passwd = ReadFileBytes(kPasswdFile);
  ASSERT_FALSE(passwd.empty());
  int compared = 0;
  setpwent();
  // The keyword struct is needed here, because the string named passwd hides the type of the same
  // name.
  while (struct passwd* entry = getpwent()) {
    const std::optional<Account> found = FindAccountByName(passwd, entry->pw_name);
    if (!found) continue;  // an account from elsewhere than the file
    EXPECT_EQ(found->uid, entry->pw_uid) << entry->pw_name;
    EXPECT_EQ(found->gid, entry->pw_gid) << entry->pw_name;
    ++compared;
  }
  endpwent();
  // Without this the test would pass when every account was skipped.
  EXPECT_GT(compared, 0);
}

// A host that reads the files finds accounts in them, and takes an
// account's groups from them.
TEST(AccountFiles, TheHostTakesAccountsAndGroupsFromTheFiles) {
  TempDir dir;
  const std::string passwd = dir.Write("passwd", "board:x:4321:4321::/srv/bbs:/bin/false\n");
  const std::string group = dir.Write("group", "bbs:x:5555:other,board\nstaff:x:6666:other\n");
  const std::string message = RunIsolated([&]() -> std::string {
    // Comes before the host's first lookup, so that the lookups below use the two temporary files.
    UseAccountFiles(passwd, group);
    PosixAccounts host;
    Account account;
    if (!host.FindAccount("board", &account).ok()) return "board not found";
    if (account.uid != 4321 || account.gid != 4321) return "board's ids wrong";
    // Nearly every system has a root account, so finding one here would mean that the system's own
    // file was read.
    if (host.FindAccount("root", &account).ok()) return "root found, who is not in the file";
    if (!host.AccountOfUser(4321, &account).ok() || account.name != "board") {
      return "uid 4321 not found";
    }
    // Taking another user's ids needs root's rights; for an ordinary user the test ends here and
    // passes.
    if (geteuid() != 0) return "";
    if (!host.BecomeAccount(account).ok()) return "could not become board";
    // With a size of 0, getgroups writes nothing and returns the number of groups.
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    if (getgroups(static_cast<int>(groups.size()), groups.data()) < 0) return "getgroups failed";
    // 4321 is the primary group and 5555 comes from the "bbs" line; 6666 must be absent, as
    // "staff" lists only "other".
    if (groups != std::vector<gid_t>{4321, 5555}) return "groups not the file's";
    if (getuid() != 4321 || getgid() != 4321) return "ids not taken";
    return "";
  });
  EXPECT_EQ(message, "");
}

}  // namespace
}  // namespace freshet
