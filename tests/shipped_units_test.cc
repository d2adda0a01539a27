// The shipped service unit, as it runs: freshet started through the unit's
// own command line, settings file, account, umask and system call filter
// (freshet-unit-sandbox re-creates them, since systemd is not process 1
// here) on a board with an old bulletin whose group the board's account
// shares with the web server. The run must write the bulletins and keep what
// the old bulletin had: its mode, owner, group and access list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "bbs/day_number.h"
#include "testing/process.h"
#include "testing/test_board.h"
#include "unit_sandbox.h"

namespace freshet {
namespace {

// The board's account and the group it shares, when the test runs as root
// (then the run takes that account, as User= makes systemd do).
constexpr uid_t kBoardUser = 46374;
constexpr gid_t kBoardGroup = 46374;
constexpr gid_t kSharedGroup = 46375;
constexpr uid_t kReaderUser = 46376;
constexpr char kServicePath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

struct UnitCase {
  const char* name;
  // Added at the end of the unit's [Service] section.
  const char* extra_lines;
  bool group_kept;
};

class ShippedService : public ::testing::TestWithParam<UnitCase> {};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

ProcessOutcome RunTool(const std::string& binary, const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.binary = binary;
  spec.args = args;
  spec.env = {{"PATH", kServicePath}};
  spec.cwd = "/";
  spec.fake_date = "";
  return RunProcess(spec);
}

bool HaveAccessLists() {
  return access("/usr/bin/setfacl", X_OK) == 0 && access("/usr/bin/getfacl", X_OK) == 0;
}

TEST_P(ShippedService, WritesTheBulletinsAndKeepsTheOldOnesOwnership) {
  const UnitCase& c = GetParam();
  const std::string unit_text = ReadFileBytes(std::string(FRESHET_UNITS_DIR) + "/freshet@.service");
  ASSERT_NE(unit_text.find(FRESHET_INSTALLED_BINARY), std::string::npos)
      << "the unit does not start " << FRESHET_INSTALLED_BINARY;
  ProcessOutcome listing = RunTool("/usr/bin/systemd-analyze", {"syscall-filter", "--no-pager"});
  if (!listing.exited || listing.status != 0 ||
      listing.out.find("@system-service") == std::string::npos) {
    GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd): the groups of the "
                    "unit's system call filter are not known";
  }

  // Who runs it: the board's account, in a group it shares.
  const bool root = geteuid() == 0;
  uid_t user = root ? kBoardUser : geteuid();
  gid_t group = root ? kBoardGroup : getegid();
  gid_t shared = kSharedGroup;
  if (!root) {
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    groups.resize(static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
    auto other = std::find_if(groups.begin(), groups.end(), [&](gid_t g) { return g != group; });
    if (other == groups.end()) {
      GTEST_SKIP() << "needs root, or an account in a second group: the group a bulletin keeps "
                      "must be another than the account's own";
    }
    shared = *other;
  }

  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS",
                     "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT", "DAYSOLD=14"});
  // Uploaded today, by the machine's clock: the run is not given another date
  // (libfaketime, preloaded into the unit's commands, would leave its shared
  // memory behind at every exec).
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  const int32_t today = DayNumberOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  board.WriteAllfiles({NewUpload("NEW.ZIP", static_cast<uint16_t>(today), "Uploaded today")});
  const std::string old_bulletin = board.HostPath("BBS/DISP/NEWFILES.TXT");
  board.Write("c/BBS/DISP/NEWFILES.TXT", "the old bulletin\r\n");
  // The program as the unit finds it, where the account may start it.
  const std::string freshet = board.dir.Write("bin/freshet", ReadFileBytes(FRESHET_BINARY));
  ASSERT_EQ(chmod(freshet.c_str(), 0755), 0);
  const std::string unit =
      board.dir.Write("units/freshet@board.service",
                      Replace(unit_text, FRESHET_INSTALLED_BINARY, freshet) + c.extra_lines);
  const std::string groups = board.dir.Write("units/syscall-filter", listing.out);
  const std::string settings = board.dir.Write(
      "units/board.conf", "# As a sysop writes it.\nFRESHET_DRIVES=C=" + board.root() +
                              "/c\nFRESHET_BOARD_DIR=" + board.root() +
                              "/c/WILDCAT\nFRESHET_PATH='C:\\WILDCAT'\n");
  if (root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root())) {
      ASSERT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
    }
    ASSERT_EQ(chown(board.root().c_str(), user, group), 0);
  }
  ASSERT_EQ(chmod(board.root().c_str(), 0755), 0);
  ASSERT_EQ(chown(old_bulletin.c_str(), user, shared), 0);
  ASSERT_EQ(chmod(old_bulletin.c_str(), 0640), 0);
  const bool access_list =
      HaveAccessLists() &&
      RunTool("/usr/bin/setfacl", {"-m", "u:" + std::to_string(kReaderUser) + ":r", old_bulletin})
              .status == 0;

  std::vector<std::string> args = {"--instance", "board", "--environment-file", settings};
  if (root) {
    args.insert(args.end(), {"--as", std::to_string(user) + ":" + std::to_string(group) + ":" +
                                         std::to_string(group) + "," + std::to_string(shared)});
  }
  args.insert(args.end(), {unit, groups});
  ProcessSpec spec;
  spec.binary = FRESHET_UNIT_SANDBOX_BINARY;
  spec.args = args;
  spec.env = {{"PATH", kServicePath}};
  spec.cwd = "/";
  spec.fake_date = "";
  ProcessOutcome run = RunProcess(spec);
  if (run.exited && run.status == 77) GTEST_SKIP() << run.out;

  // The normal path: every bulletin written, the screen left out, one
  // summary line.
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.empty()) << "the final screen was printed, despite --quiet";
  EXPECT_NE(run.err.find("freshet: read "), std::string::npos) << run.err;
  EXPECT_NE(board.Bulletin("NEWFILES.TXT").find("NEW.ZIP"), std::string::npos);
  EXPECT_NE(board.Bulletin("NEWFILES.BBS").find("NEW.ZIP"), std::string::npos);
  struct stat fresh;
  ASSERT_EQ(stat(board.HostPath("BBS/DISP/NEWFILES.BBS").c_str(), &fresh), 0);
  EXPECT_EQ(fresh.st_mode & 07777, 0644u) << "a new bulletin has 0666 less the unit's umask";

  struct stat replaced;
  ASSERT_EQ(stat(old_bulletin.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  EXPECT_EQ(replaced.st_uid, user);
  if (c.group_kept) {
    EXPECT_EQ(replaced.st_gid, shared) << "the replaced bulletin lost its group\n" << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(replaced.st_gid, group) << "the sandbox did not refuse fchown";
    // And the sysop is told, with the bulletin named.
    const std::string warning =
        "freshet: warning: C:\\BBS\\DISP\\NEWFILES.TXT (" + old_bulletin + "): ";
    const size_t at = run.err.find(warning);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(line.find("group"), std::string::npos) << line;
  }
  if (access_list) {
    ProcessOutcome list = RunTool("/usr/bin/getfacl", {"--omit-header", old_bulletin});
    EXPECT_NE(list.out.find("user:" + std::to_string(kReaderUser) + ":r--"), std::string::npos)
        << list.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, ShippedService,
    ::testing::Values(UnitCase{"AsShipped", "", true},
                      // The control: a filter that refuses the ownership calls
                      // does lose the group, so the case above can fail.
                      UnitCase{"WithoutTheOwnershipCalls", "SystemCallFilter=~@chown\n", false}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

// The unit's own filter, as systemd would build it, lets through every call
// that makes a written file durable: a refused writeback would cost nothing
// but time (the sync then writes it all), and so would go unseen by the run
// above.
struct FilterCase {
  const char* name;
  const char* extra_lines;  // added at the end of the [Service] section
  std::map<std::string, bool> allowed;
};

class ShippedFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ShippedFilter, LetsThroughTheCallsThatMakeFilesDurable) {
  const FilterCase& c = GetParam();
  ProcessOutcome listing = RunTool("/usr/bin/systemd-analyze", {"syscall-filter", "--no-pager"});
  if (!listing.exited || listing.status != 0 ||
      listing.out.find("@system-service") == std::string::npos) {
    GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd): the groups of the "
                    "unit's system call filter are not known";
  }
  const std::string unit =
      ReadFileBytes(std::string(FRESHET_UNITS_DIR) + "/freshet@.service") + c.extra_lines;
  ServiceSettings settings;
  std::string error;
  ASSERT_TRUE(ReadServiceSettings(unit, &settings, &error)) << error;
  SyscallFilter filter;
  ASSERT_TRUE(ResolveSyscallFilter(settings, ParseSyscallGroups(listing.out), &filter, &error))
      << error;
  for (const auto& [call, allowed] : c.allowed) {
    auto listed = filter.listed.find(call);
    SeccompAction action = filter.allow_list ? filter.refused : AllowAction();
    if (listed != filter.listed.end()) action = listed->second;
    EXPECT_EQ(action == AllowAction(), allowed) << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, ShippedFilter,
    ::testing::Values(
        FilterCase{
            "AsShipped",
            "",
            {{"fsync", true}, {"fdatasync", true}, {"sync_file_range", true}, {"fchown", true}}},
        // The control: a filter without the writeback call is seen to refuse
        // it.
        FilterCase{"WithoutTheWriteback",
                   "SystemCallFilter=~sync_file_range\n",
                   {{"fsync", true}, {"sync_file_range", false}}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace freshet
