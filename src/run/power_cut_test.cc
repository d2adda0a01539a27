// The power cut after every host call of whole runs, in memory: the
// bulletins, the web page and the feed, written by the board's owner, by
// root, and by a run that fails half way. At each cut, the worst disk (only
// what was made durable) and disks drawn from what may have reached it
// besides (testing/power_cut.h) must hold each output as the whole old file
// or the whole new one, with the old attributes or the new ones; nothing
// else of the board may change, only the program's own temporary files may
// be left, and the run that follows must succeed and remove them. After a
// run that succeeded, every disk holds its new files.
//
// Then the same sweep against faults planted in how the program calls the
// host, one at a time: each must be caught, for its own reason.
#include "testing/power_cut.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include "board_writer/board_writer.h"
#include "run/run_sequence.h"
#include "testing/fault_host.h"
#include "testing/test_board.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

constexpr uint32_t kRoot = 0;
constexpr uint32_t kBoardOwner = 4242;
constexpr uint32_t kOtherAccount = 5000;
constexpr uint32_t kWebGroup = 33;
// Disks drawn at each cut besides the worst one.
constexpr int kDrawn = 32;
constexpr uint64_t kSeed = 27;

const char kDisp[] = "/board/c/BBS/DISP/";
const char kWww[] = "/www/";

// Each output as it is before the run: its name on the host, its bytes
// (nullptr: not there yet), its mode, owner and group.
struct OldOutput {
  const char* path;
  const char* bytes;
  uint32_t mode;
  uint32_t owner;
  uint32_t group;
};

// The text bulletin is there in another spelling; NEWFILES.ASC is new; the
// RIP bulletin belongs to another account, in the board's group, and the page
// to the web server's group, which a run as the board's owner cannot keep.
const OldOutput kOutputs[] = {
    {"/board/c/BBS/DISP/NEWFILES.BBS", "old BBS bulletin\r\n", 0600, kBoardOwner, kBoardOwner},
    {"/board/c/BBS/DISP/NEWFILES.RIP", "old RIP bulletin\r\n", 0664, kOtherAccount, kBoardOwner},
    {"/board/c/BBS/DISP/NewFiles.txt", "old text bulletin\r\n", 0640, kBoardOwner, kBoardOwner},
    {"/board/c/BBS/DISP/NEWFILES.ASC", nullptr, 0, 0, 0},
    {"/www/newfiles.html", "old page\n", 0640, kBoardOwner, kWebGroup},
    {"/www/newfiles.xml", "old feed\n", 0600, kBoardOwner, kBoardOwner},
};

std::vector<std::string> OutputPaths() {
  std::vector<std::string> paths;
  for (const OldOutput& output : kOutputs) paths.push_back(output.path);
  return paths;
}

// A board of the board's owner, all of it on the disk, with a temporary
// file that a killed run left and one of the sysop's own that looks like
// one.
MemoryTree Board() {
  MemoryHost memory;
  memory.uid = memory.gid = kBoardOwner;
  std::string config;
  for (const char* line :
       {"OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE", "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP",
        "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT", "OUTFILE=C:\\BBS\\DISP\\NEWFILES.ASC", "EXCLUDE=3",
        "DAYSOLD=14"}) {
    config += std::string(line) + "\r\n";
  }
  memory.WriteFile("/board/c/WILDCAT/FRESHET.CFG", config);
  MakewildSpec makewild;
  makewild.board_name = "Test Board";
  makewild.database_dir = "C:\\WILDCAT\\";
  memory.WriteFile("/board/c/WILDCAT/MAKEWILD.DAT", BuildMakewild(makewild));
  AllfilesSpec allfiles;
  uint16_t day = kTestToday;
  for (const char* name : {"ZEBRA.ZIP", "ALPHA.ARJ", "MIDDLE.LZH", "BETA.ZIP", "GAMMA.TXT",
                           "DELTA.EXE", "OMEGA.ZIP", "KAPPA.ZIP", "SIGMA.GIF", "THETA.DOC"}) {
    allfiles.records.push_back(NewUpload(
        name, day--,
        std::string("The file ") + name + " with a description long enough to be split in two"));
  }
  allfiles.records.push_back(NewUpload("OLD.ZIP", kTestToday - 40));
  memory.WriteFile("/board/c/WILDCAT/ALLFILES.DAT", BuildAllfiles(allfiles));
  memory.WriteFile("/board/c/WILDCAT/FRESHET.RIP", "!|*|1K|w0000|c0F\r\n!|#|#|#\r\n");
  memory.MakeDirectory("/board/c/BBS/DISP");
  memory.MakeDirectory("/www");
  for (const OldOutput& output : kOutputs) {
    if (output.bytes == nullptr) continue;
    memory.WriteFile(output.path, output.bytes);
    memory.SetMode(output.path, output.mode);
    memory.SetOwner(output.path, output.owner, output.group);
  }
  memory.WriteFile(std::string(kDisp) + ".NEWFILES.BBS.Killed12.tmp", "left by a killed run");
  memory.WriteFile(std::string(kDisp) + ".NEWFILES.TXT.backup.tmp", "the sysop's own");
  memory.SyncEverything();
  return memory.tree();
}

// One whole run: the bulletins, the page and the feed, as root (which stays
// root) or as the board's owner.
int RunBoard(FileSystem* files, uint32_t uid) {
  TestHost host(files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  host.working_directory = "/board/c/WILDCAT";
  RunOptions options;
  if (uid == kRoot) {
    host.identity = {kRoot, kRoot, kRoot, kRoot, false, true};
    host.accounts = {{"root", kRoot, kRoot}};
    options.user = "root";
  } else {
    host.identity = {uid, uid, uid, uid, false, false};
  }
  options.html = std::string(kWww) + "newfiles.html";
  options.atom = std::string(kWww) + "newfiles.xml";
  options.feed_url = "https://bbs.example.org/newfiles.xml";
  return RunFreshet(host, "", options);
}

PowerCutSweep SweepOf(uint32_t uid, PowerCutSweep::Run run) {
  PowerCutSweep sweep;
  sweep.board = Board();
  sweep.uid = sweep.gid = uid;
  sweep.outputs = OutputPaths();
  sweep.run = std::move(run);
  sweep.next_run = [uid](FileSystem* files, MemoryHost*) { return RunBoard(files, uid); };
  sweep.drawn = kDrawn;
  sweep.seed = kSeed + uid;
  return sweep;
}

// The call of a clean run on the board that writes the text bulletin's
// bytes.
int64_t TextBulletinWrite(uint32_t uid) {
  MemoryHost memory(Board());
  memory.uid = memory.gid = uid;
  FaultHost counting(&memory);
  EXPECT_EQ(RunBoard(&counting, uid), 0);
  for (const HostCall& call : counting.calls()) {
    if (call.function == "Write" && call.path.find("/.NewFiles.txt.") != std::string::npos) {
      return call.number;
    }
  }
  return 0;
}

struct SweptRun {
  const char* name;
  uint32_t uid;
  bool fails;  // the text bulletin's write fails: the disk is full
};

const SweptRun kSweptRuns[] = {
    {"AsTheBoardsOwner", kBoardOwner, false},
    {"AsRoot", kRoot, false},
    {"FailingHalfWay", kBoardOwner, true},
};

void PrintTo(const SweptRun& run, std::ostream* out) {
  *out << run.name;
}

class PowerCutSweepTest : public testing::TestWithParam<SweptRun> {};

TEST_P(PowerCutSweepTest, EveryOutputIsOldOrNewWithItsAttributes) {
  const SweptRun& swept = GetParam();
  int64_t fail_at = 0;
  if (swept.fails) {
    fail_at = TextBulletinWrite(swept.uid);
    ASSERT_GT(fail_at, 0);
  }
  const uint32_t uid = swept.uid;
  PowerCutSweep sweep = SweepOf(uid, [uid, fail_at](FileSystem* files, MemoryHost*) {
    FaultHost fault(files);
    fault.FailCall(fail_at, ENOSPC);
    return RunBoard(&fault, uid);
  });
  const PowerCutReport report = SweepPowerCuts(sweep);
  EXPECT_EQ(report.run_status, swept.fails ? 1 : 0);
  // The clean runs write every output; the failing one the two bulletins
  // before the text bulletin, the page and the feed.
  EXPECT_EQ(report.outputs_written, swept.fails ? 4 : 6);
  EXPECT_GT(report.distinct_disks, report.distinct_cuts);
  EXPECT_TRUE(report.ok()) << report.Summary();
  std::cout << "power-cut sweep, " << swept.name << ": " << report.Summary();
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCutSweepTest, testing::ValuesIn(kSweptRuns),
                         [](const testing::TestParamInfo<SweptRun>& info) {
                           return std::string(info.param.name);
                         });

// --- Faults planted in how the program calls the host.

enum class Planted {
  kNoSync,                 // the temporary file is never synced
  kDataSyncOnly,           // synced for its data only (fdatasync)
  kAttributesAfterRename,  // its attributes are given after the rename
  kFolderNotSynced,        // the folder is never synced
  kUnlinkBeforeRename,     // the old file is removed before the rename
  kLeftoversKept,          // a killed run's temporary files are never removed
};

// The program's calls with one fault planted in them.
class PlantedFault : public FileSystemWrapper {
 public:
  PlantedFault(FileSystem* files, MemoryHost* memory, Planted fault)
      : FileSystemWrapper(files), memory_(memory), fault_(fault) {}

  HostError Sync(int fd, SyncKind kind) override {
    if (fault_ == Planted::kNoSync) return HostError();
    if (fault_ == Planted::kDataSyncOnly) kind = SyncKind::kData;
    return FileSystemWrapper::Sync(fd, kind);
  }
  HostError SyncFolder(int folder) override {
    if (fault_ == Planted::kFolderNotSynced) return HostError();
    return FileSystemWrapper::SyncFolder(folder);
  }
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override {
    if (fault_ == Planted::kLeftoversKept) {
      *removed = false;
      return HostError();
    }
    return FileSystemWrapper::RemoveAbandoned(folder, name, removed);
  }
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override {
    if (fault_ != Planted::kAttributesAfterRename) {
      return FileSystemWrapper::CopyAttributes(folder, name, fd, copy);
    }
    // Noted now, given after the rename.
    *copy = AttributeCopy();
    HostFileInfo old;
    HostError err = GetEntryInfo(folder, name, false, &old);
    if (!err.ok()) return err;
    later_[fd] = old;
    return HostError();
  }
  HostError Rename(int folder, const std::string& from, const std::string& to) override {
    if (fault_ == Planted::kUnlinkBeforeRename) {
      HostError ignored = Remove(folder, to);
      (void)ignored;
    }
    HostError err = FileSystemWrapper::Rename(folder, from, to);
    if (!err.ok()) return err;
    for (const auto& [fd, old] : later_) {
      HostError ignored = memory_->ChangeAttributes(fd, old.owner, old.group, old.mode & 0777);
      (void)ignored;
    }
    later_.clear();
    return err;
  }

 private:
  MemoryHost* memory_;
  Planted fault_;
  std::map<int, HostFileInfo> later_;
};

struct PlantedCase {
  const char* name;
  Planted fault;
  // What the sweep must find, and (when not empty) all it may find.
  std::set<PowerCutProblem> found;
  std::set<PowerCutProblem> only;
};

const PlantedCase kPlanted[] = {
    {"NoSync", Planted::kNoSync, {PowerCutProblem::kOutputBytes}, {}},
    {"DataSyncOnly",
     Planted::kDataSyncOnly,
     {PowerCutProblem::kOutputAttributes, PowerCutProblem::kNextRunAttributes},
     {PowerCutProblem::kOutputAttributes, PowerCutProblem::kNextRunAttributes}},
    {"AttributesAfterRename",
     Planted::kAttributesAfterRename,
     {PowerCutProblem::kOutputAttributes},
     {}},
    {"FolderNotSynced", Planted::kFolderNotSynced, {PowerCutProblem::kNotDurable}, {}},
    {"UnlinkBeforeRename", Planted::kUnlinkBeforeRename, {PowerCutProblem::kOutputGone}, {}},
    {"LeftoversKept", Planted::kLeftoversKept, {PowerCutProblem::kNextRunLeftover}, {}},
};

void PrintTo(const PlantedCase& planted, std::ostream* out) {
  *out << planted.name;
}

class PlantedFaultTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFaultTest, TheSweepCatchesIt) {
  const PlantedCase& planted = GetParam();
  auto run = [&planted](FileSystem* files, MemoryHost* memory) {
    PlantedFault fault(files, memory, planted.fault);
    return RunBoard(&fault, kRoot);
  };
  PowerCutSweep sweep = SweepOf(kRoot, run);
  sweep.next_run = run;
  const PowerCutReport report = SweepPowerCuts(sweep);
  std::cout << "planted " << planted.name << ": " << report.Summary();
  for (PowerCutProblem problem : planted.found) {
    EXPECT_TRUE(report.problems.count(problem)) << PowerCutProblemName(problem);
  }
  for (PowerCutProblem problem : report.kinds()) {
    if (!planted.only.empty()) {
      EXPECT_TRUE(planted.only.count(problem)) << "also found: " << PowerCutProblemName(problem);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PlantedFaultTest, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<PlantedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace freshet
