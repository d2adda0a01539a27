// The memory host's disk, held against what Linux promises of each call
// (fsync(2), fdatasync(2), rename(2), and the fsync of a folder for its
// names): what a power cut after a few calls finds, on the worst disk and
// on the disks drawn from what may have reached it.
#include "testing/power_cut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace freshet {
namespace {

constexpr uint32_t kOwner = 4242;
const char kOld[] = "old bytes";
const char kNew[] = "new bytes";
constexpr int kDraws = 1000;

// A folder /d with the file /d/old (0600, owned by kOwner), and a folder /e,
// all of it on the disk. The process is root with the umask 022, so that a
// file it makes is 0644 root:root until it is given other attributes.
class Disk {
 public:
  Disk() {
    host.WriteFile("/d/old", kOld);
    host.SetMode("/d/old", 0600);
    host.SetOwner("/d/old", kOwner, kOwner);
    host.MakeDirectory("/e");
    host.SyncEverything();
    host.uid = host.gid = 0;
    EXPECT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
  }

  // The steps of a replace.
  void Create() {
    EXPECT_TRUE(host.CreateTemporary(folder, ".old.", ".tmp", &temporary, &fd).ok());
  }
  void Write(const std::string& bytes) {
    EXPECT_TRUE(host.Write(fd, bytes.data(), bytes.size()).ok());
  }
  void CopyAttributes() {
    AttributeCopy copy;
    EXPECT_TRUE(host.CopyAttributes(folder, "old", fd, &copy).ok());
    EXPECT_TRUE(copy.owner_kept && copy.group_kept);
  }
  void SyncAll() { EXPECT_TRUE(host.Sync(fd, SyncKind::kDataAndAttributes).ok()); }
  void SyncData() { EXPECT_TRUE(host.Sync(fd, SyncKind::kData).ok()); }
  void Rename() { EXPECT_TRUE(host.Rename(folder, temporary, "old").ok()); }
  void SyncFolder() { EXPECT_TRUE(host.SyncFolder(folder).ok()); }
  void SyncOtherFolder() {
    int other = -1;
    EXPECT_TRUE(host.OpenFolder(kWorkingFolder, "/e", &other).ok());
    EXPECT_TRUE(host.SyncFolder(other).ok());
  }
  void RemoveOld() { EXPECT_TRUE(host.Remove(folder, "old").ok()); }
  void RemoveTemporary() { EXPECT_TRUE(host.Remove(folder, temporary).ok()); }
  void Close() { EXPECT_TRUE(host.Close(fd).ok()); }

  MemoryHost host;
  int folder = -1;
  int fd = -1;
  std::string temporary;
};

// A file of /d on a disk: "absent", or its bytes, mode, owner and group.
std::string Seen(const MemoryTree& disk, const std::string& name) {
  MemoryHost on(disk);
  HostFileInfo info;
  if (!on.Info("/d/" + name, false, &info).ok()) return "absent";
  char attributes[32];
  std::snprintf(attributes, sizeof attributes, " %04o %u:%u", info.mode, info.owner, info.group);
  return on.ReadFile("/d/" + name) + attributes;
}

struct StepsCase {
  const char* name;
  // After the temporary file is made and written.
  std::vector<void (Disk::*)()> steps;
  // On the worst disk: the old name, and the temporary file.
  const char* old_name;
  const char* temporary;
};

const StepsCase kSteps[] = {
    {"WrittenOnly", {}, "old bytes 0600 4242:4242", "absent"},
    // fsync makes a file's bytes and attributes durable, never its name.
    {"SyncedButNotItsName",
     {&Disk::CopyAttributes, &Disk::SyncAll},
     "old bytes 0600 4242:4242",
     "absent"},
    // A name made durable by its folder's sync leads to the file as it was
    // made: nothing of what was never synced.
    {"NameSyncedButNotTheFile",
     {&Disk::CopyAttributes, &Disk::SyncFolder},
     "old bytes 0600 4242:4242",
     " 0644 0:0"},
    {"RenamedButNotItsFolderSynced",
     {&Disk::CopyAttributes, &Disk::SyncAll, &Disk::Rename},
     "old bytes 0600 4242:4242",
     "absent"},
    {"ReplacedAndSynced",
     {&Disk::CopyAttributes, &Disk::SyncAll, &Disk::Rename, &Disk::SyncFolder},
     "new bytes 0600 4242:4242",
     "absent"},
    // fdatasync: the bytes, not the mode and owner they were given.
    {"DataSyncedOnly",
     {&Disk::CopyAttributes, &Disk::SyncData, &Disk::Rename, &Disk::SyncFolder},
     "new bytes 0644 0:0",
     "absent"},
    {"AttributesGivenAfterTheSync",
     {&Disk::SyncAll, &Disk::CopyAttributes, &Disk::Rename, &Disk::SyncFolder},
     "new bytes 0644 0:0",
     "absent"},
    {"ReplacedWithoutAnySync",
     {&Disk::CopyAttributes, &Disk::Rename, &Disk::SyncFolder},
     " 0644 0:0",
     "absent"},
    {"AnotherFolderSynced",
     {&Disk::CopyAttributes, &Disk::SyncAll, &Disk::Rename, &Disk::SyncOtherFolder},
     "old bytes 0600 4242:4242",
     "absent"},
    {"RemovedButNotSynced", {&Disk::RemoveOld}, "old bytes 0600 4242:4242", "absent"},
    // The folder's sync makes all of its names durable, the new one too.
    {"RemovedAndSynced", {&Disk::RemoveOld, &Disk::SyncFolder}, "absent", " 0644 0:0"},
};

void PrintTo(const StepsCase& c, std::ostream* out) {
  *out << c.name;
}

class WorstDiskTest : public testing::TestWithParam<StepsCase> {};

TEST_P(WorstDiskTest, HoldsWhatTheCallsMadeDurable) {
  const StepsCase& c = GetParam();
  Disk disk;
  disk.Create();
  disk.Write(kNew);
  for (auto step : c.steps) (disk.*step)();
  const MemoryTree worst = WorstDisk(disk.host.CutPower());
  EXPECT_EQ(Seen(worst, "old"), c.old_name);
  EXPECT_EQ(Seen(worst, disk.temporary), c.temporary);
}

INSTANTIATE_TEST_SUITE_P(Steps, WorstDiskTest, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<StepsCase>& info) {
                           return std::string(info.param.name);
                         });

// A rename that its folder's sync has not made durable may or may not be on
// the disk, but never by halves: the name is the old file or the new one,
// and the temporary file's name is gone exactly when the rename is there.
TEST(DrawnDisk, ARenameIsWholeOrNotThere) {
  Disk disk;
  disk.Create();
  disk.Write(kNew);
  disk.CopyAttributes();
  disk.SyncAll();
  disk.Rename();
  const PowerCut cut = disk.host.CutPower();
  std::set<std::string> seen;
  for (int seed = 0; seed < kDraws; ++seed) {
    const MemoryTree drawn = DrawnDisk(cut, seed);
    const std::string old_name = Seen(drawn, "old");
    const std::string temporary = Seen(drawn, disk.temporary);
    seen.insert(old_name + " / " + temporary);
  }
  // The temporary file's own name may be on the disk without the rename;
  // its bytes and attributes were synced.
  EXPECT_EQ(seen, (std::set<std::string>{"old bytes 0600 4242:4242 / absent",
                                         "old bytes 0600 4242:4242 / new bytes 0600 4242:4242",
                                         "new bytes 0600 4242:4242 / absent"}));
}

// Bytes not synced reach the disk whole, not at all, or torn block by block,
// the blocks that did not reach it reading as zeros; attributes not synced
// are the old ones or the new ones.
TEST(DrawnDisk, BytesNotSyncedMayBeTornOrZeros) {
  Disk disk;
  disk.Create();
  disk.SyncFolder();
  const std::string bytes = std::string(512, 'a') + std::string(512, 'b') + std::string(100, 'c');
  disk.Write(bytes);
  disk.CopyAttributes();
  const PowerCut cut = disk.host.CutPower();
  std::set<std::string> shapes;
  std::set<std::string> attributes;
  for (int seed = 0; seed < kDraws; ++seed) {
    const std::string seen = Seen(DrawnDisk(cut, seed), disk.temporary);
    // The mode and the owner are the last two words.
    const size_t blank = seen.rfind(' ', seen.rfind(' ') - 1);
    const std::string now = seen.substr(0, blank);
    attributes.insert(seen.substr(blank));
    if (now.empty()) {
      shapes.insert("empty");
      continue;
    }
    ASSERT_EQ(now.size(), bytes.size());
    std::string shape;
    for (size_t at = 0; at < now.size(); at += 512) {
      const std::string block = now.substr(at, 512);
      if (block == bytes.substr(at, 512)) {
        shape += "n";
      } else {
        ASSERT_EQ(block, std::string(block.size(), '\0'));
        shape += "0";
      }
    }
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes, (std::set<std::string>{"empty", "000", "00n", "0n0", "0nn", "n00", "n0n", "nn0",
                                           "nnn"}));
  EXPECT_EQ(attributes, (std::set<std::string>{" 0644 0:0", " 0600 0:0", " 0644 4242:4242",
                                               " 0600 4242:4242"}));
}

// A file removed and let go may still be on the disk, with what was written
// to it, until its folder is synced.
TEST(DrawnDisk, AFileRemovedButNotSyncedMayStillBeThere) {
  Disk disk;
  disk.Create();
  disk.SyncFolder();
  disk.Write(kNew);
  disk.RemoveTemporary();
  disk.Close();
  const PowerCut cut = disk.host.CutPower();
  std::set<std::string> seen;
  for (int seed = 0; seed < kDraws; ++seed) seen.insert(Seen(DrawnDisk(cut, seed), disk.temporary));
  EXPECT_TRUE(seen.count("absent"));
  EXPECT_TRUE(seen.count("new bytes 0644 0:0"));
  EXPECT_TRUE(seen.count(" 0644 0:0"));
  disk.SyncFolder();
  EXPECT_EQ(Seen(DrawnDisk(disk.host.CutPower(), 1), disk.temporary), "absent");
}

// A machine started on a disk has all of it durable: a cut finds it as it
// is, whatever is drawn.
TEST(DrawnDisk, AStartedMachineHasItsDiskDurable) {
  Disk disk;
  disk.Create();
  disk.Write(kNew);
  disk.SyncFolder();
  const MemoryTree left = WorstDisk(disk.host.CutPower());
  MemoryHost again(left);
  EXPECT_TRUE(again.CutPower().pending.empty());
  EXPECT_TRUE(again.CutPower().unsynced.empty());
  EXPECT_EQ(WorstDisk(again.CutPower()), left);
  EXPECT_EQ(DrawnDisk(again.CutPower(), 7), left);
  EXPECT_EQ(again.tree(), left);
}

// A cut is noted after every call that may change what it finds, and only
// then; every call counts as a cut point.
TEST(PowerCutHost, NotesACutAfterEachCallThatChangesTheDisk) {
  MemoryHost memory;
  memory.WriteFile("/d/file", "bytes");
  memory.SyncEverything();
  PowerCutHost host(&memory);
  int folder = -1, fd = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
  HostFileInfo info;
  ASSERT_TRUE(host.GetEntryInfo(folder, "file", false, &info).ok());
  EXPECT_TRUE(host.cuts().empty());
  std::string name;
  ASSERT_TRUE(host.CreateTemporary(folder, ".file.", ".tmp", &name, &fd).ok());
  ASSERT_TRUE(host.Write(fd, "new", 3).ok());
  ASSERT_TRUE(host.Sync(fd, SyncKind::kDataAndAttributes).ok());
  // Already durable: nothing changes.
  ASSERT_TRUE(host.Sync(fd, SyncKind::kDataAndAttributes).ok());
  ASSERT_TRUE(host.Rename(folder, name, "file").ok());
  ASSERT_TRUE(host.SyncFolder(folder).ok());
  ASSERT_TRUE(host.Close(fd).ok());
  ASSERT_TRUE(host.Close(folder).ok());
  EXPECT_EQ(host.calls(), 10);
  std::vector<std::string> cuts;
  for (const PowerCutHost::Cut& cut : host.cuts()) {
    cuts.push_back("#" + std::to_string(cut.call) + " " + cut.what);
  }
  EXPECT_EQ(cuts, (std::vector<std::string>{
                      "#3 CreateTemporary .file.00000001.tmp",
                      "#4 Write fd 4 (.file.00000001.tmp) 3 bytes",
                      "#5 Sync fd 4 (.file.00000001.tmp)",
                      "#7 Rename .file.00000001.tmp -> file",
                      "#8 SyncFolder fd 3 (/d)",
                  }));
  EXPECT_EQ(WorstDisk(host.cuts().back().power), memory.tree());
}

}  // namespace
}  // namespace freshet
