// freshet-view's --output with the power cut after every host call, in
// memory (testing/power_cut.h): on every disk a cut may leave, the output is
// the whole old file or the whole new one, with the old attributes or the
// new ones; nothing else changes but its own temporary files, and the next
// run removes them.
#include <gtest/gtest.h>

#include <iostream>

#include "testing/power_cut.h"
#include "testing/test_host.h"
#include "view/view_program.h"
#include "view/viewer_host.h"

namespace freshet {
namespace {

constexpr uint32_t kRoot = 0;
constexpr uint32_t kOwner = 4242;
const char kBulletinPath[] = "/bbs/DISP/NEWFILES.BBS";
const char kBulletin[] =
    "@CLS@\r\n"
    "@0E@DOORKIT.ZIP @0A@ Size: 0,000,000@0C@ | @0E@Door <kit>\r\n"
    "@0B@a line long enough to make the page span more than one block on the disk\r\n";

struct OutputCase {
  const char* name;
  uint32_t uid;
  const char* output;
};

// The page is there (0600, the owner's) or is new; the run is the owner's,
// or root's on a page of root's own (run by root, freshet-view replaces no
// file of another account's).
const OutputCase kCases[] = {
    {"ReplacedByItsOwner", kOwner, "/www/page.html"},
    {"ReplacedByRoot", kRoot, "/www/roots.html"},
    {"New", kOwner, "/www/new.html"},
};

void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

MemoryTree Disk() {
  MemoryHost memory;
  memory.uid = memory.gid = kOwner;
  std::string bulletin;
  for (int i = 0; i < 8; ++i) bulletin += kBulletin;
  memory.WriteFile(kBulletinPath, bulletin);
  memory.WriteFile("/www/page.html", "old page\n");
  memory.SetMode("/www/page.html", 0600);
  memory.WriteFile("/www/roots.html", "root's old page\n");
  memory.SetOwner("/www/roots.html", kRoot, kRoot);
  memory.SetMode("/www/roots.html", 0640);
  memory.WriteFile("/www/.page.html.Killed12.tmp", "left by a killed run");
  memory.SyncEverything();
  return memory.tree();
}

int View(FileSystem* files, uint32_t uid, const std::string& output) {
  TestHost host(files);
  host.identity = {uid, uid, uid, uid, false, uid == kRoot};
  ViewerHost viewer(host);
  return RunViewer(viewer, {"--html", "--output", output, kBulletinPath}).exit_status;
}

class OutputPowerCutTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputPowerCutTest, TheOutputIsOldOrNewWithItsAttributes) {
  const OutputCase& c = GetParam();
  PowerCutSweep sweep;
  sweep.board = Disk();
  sweep.uid = sweep.gid = c.uid;
  sweep.outputs = {c.output};
  const uint32_t uid = c.uid;
  const std::string output = c.output;
  sweep.run = [uid, output](FileSystem* files, MemoryHost*) { return View(files, uid, output); };
  sweep.drawn = 32;
  sweep.seed = 27;
  const PowerCutReport report = SweepPowerCuts(sweep);
  EXPECT_EQ(report.run_status, 0);
  EXPECT_EQ(report.outputs_written, 1);
  EXPECT_TRUE(report.ok()) << report.Summary();
  std::cout << "power-cut sweep of --output, " << c.name << ": " << report.Summary();
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputPowerCutTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace freshet
