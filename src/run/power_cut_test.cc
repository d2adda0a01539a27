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

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// --- When the run makes what it wrote durable.

// A clean run as the board's owner on the board, the page and the feed at
// these host paths; the calls it made.
std::vector<HostCall> CallsOfARun(const std::string& html, const std::string& atom,
                                  MemoryHost* memory) {
  memory->uid = memory->gid = kBoardOwner;
  FaultHost counting(memory);
  TestHost host(&counting);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  host.working_directory = "/board/c/WILDCAT";
  host.identity = {kBoardOwner, kBoardOwner, kBoardOwner, kBoardOwner, false, false};
  RunOptions options;
  options.html = html;
  options.atom = atom;
  EXPECT_EQ(RunFreshet(host, "", options), 0) << host.errors;
  return counting.calls();
}

struct SyncCase {
  const char* name;
  const char* html;
  const char* atom;
  // Folders synced: each folder that a file was renamed in, once.
  int folder_syncs;
};

const SyncCase kSyncCases[] = {
    {"WebFilesBesideTheBulletins", "/board/c/BBS/DISP/newfiles.html",
     "/board/c/BBS/DISP/newfiles.xml", 1},
    {"WebFilesInAFolderOfTheirOwn", "/www/newfiles.html", "/www/newfiles.xml", 2},
    {"PageBesideTheBulletinsFeedElsewhere", "/board/c/BBS/DISP/newfiles.html", "/www/newfiles.xml",
     2},
    // The same folder under another path: a link to it.
    {"WebFilesThroughALinkToTheBulletinsFolder", "/disp/newfiles.html", "/disp/newfiles.xml", 1},
};

void PrintTo(const SyncCase& c, std::ostream* out) {
  *out << c.name;
}

class DurableOnce : public testing::TestWithParam<SyncCase> {};

// Each bulletin is complete and renamed before the next is begun; the page
// is handed to the disk before the feed is built, both are synced, then both
// renamed; only then is each folder synced, once, however many files were
// renamed in it.
TEST_P(DurableOnce, EachFolderIsSyncedOnceAfterTheLastRename) {
  const SyncCase& c = GetParam();
  MemoryHost memory(Board());
  memory.MakeSymlink("/board/c/BBS/DISP", "/disp");
  memory.SetOwner("/disp", kBoardOwner, kBoardOwner);
  memory.SyncEverything();
  const std::vector<HostCall> calls = CallsOfARun(c.html, c.atom, &memory);
  auto first = [&](const std::string& function, const std::string& part) -> int64_t {
    for (const HostCall& call : calls) {
      if (call.function == function && call.path.find(part) != std::string::npos) {
        return call.number;
      }
    }
    return 0;
  };
  auto last = [&](const std::string& function, const std::string& part) -> int64_t {
    int64_t found = 0;
    for (const HostCall& call : calls) {
      if (call.function == function && call.path.find(part) != std::string::npos) {
        found = call.number;
      }
    }
    return found;
  };
  // The bulletins in their order, each renamed before the next is begun.
  const char* bulletins[] = {".NEWFILES.BBS.", ".NEWFILES.RIP.", ".NewFiles.txt.",
                             ".NEWFILES.ASC."};
  for (size_t i = 0; i + 1 < std::size(bulletins); ++i) {
    EXPECT_GT(first("Rename", bulletins[i]), 0) << bulletins[i];
    EXPECT_LT(first("Rename", bulletins[i]), first("CreateTemporary", bulletins[i + 1]))
        << bulletins[i];
  }
  const int64_t page_writeback = first("StartWriteback", ".newfiles.html.");
  const int64_t feed_written = first("Write", ".newfiles.xml.");
  const int64_t page_synced = first("Sync", ".newfiles.html.");
  const int64_t feed_synced = first("Sync", ".newfiles.xml.");
  const int64_t page_renamed = first("Rename", ".newfiles.html.");
  const int64_t feed_renamed = first("Rename", ".newfiles.xml.");
  ASSERT_GT(page_writeback, 0);
  EXPECT_LT(last("Write", ".newfiles.html."), page_writeback);
  EXPECT_LT(page_writeback, feed_written) << "the page's writeback waits for the feed";
  EXPECT_LT(last("Write", ".newfiles.xml."), page_synced) << "the page is synced too soon";
  EXPECT_LT(std::max(page_synced, feed_synced), std::min(page_renamed, feed_renamed));
  const int64_t last_rename = last("Rename", "");
  int syncs = 0;
  for (const HostCall& call : calls) {
    if (call.function != "SyncFolder") continue;
    ++syncs;
    EXPECT_GT(call.number, last_rename) << DescribeCall(call);
  }
  EXPECT_EQ(syncs, c.folder_syncs);
  // And what the run made lasting is on the disk that a cut leaves now.
  const MemoryHost cut(WorstDisk(memory.CutPower()));
  for (const std::string& path :
       {std::string(kDisp) + "NEWFILES.ASC", std::string(c.html), std::string(c.atom)}) {
    EXPECT_TRUE(cut.ReadFile(path) == memory.ReadFile(path)) << path << " is not lasting";
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, DurableOnce, testing::ValuesIn(kSyncCases),
                         [](const testing::TestParamInfo<SyncCase>& info) {
                           return std::string(info.param.name);
                         });

// A signal that comes while the run writes: from then on every file call
// fails as it fails on the host after a signal, but for the sync of a
// folder.
class SignalAfter : public FileSystemWrapper, public Signals {
 public:
  // The signal comes as the rename of a file whose name holds part is made.
  SignalAfter(FileSystem* files, std::string part)
      : FileSystemWrapper(files), part_(std::move(part)) {}

  int PendingSignal() override { return signal_; }
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override {
    if (signal_ != 0) return HostError::FromErrno(EINTR);
    return FileSystemWrapper::CreateTemporary(folder, stem, suffix, name, fd);
  }
  HostError Write(int fd, const void* data, size_t n) override {
    if (signal_ != 0) return HostError::FromErrno(EINTR);
    return FileSystemWrapper::Write(fd, data, n);
  }
  HostError StartWriteback(int fd) override {
    if (signal_ != 0) return HostError::FromErrno(EINTR);
    return FileSystemWrapper::StartWriteback(fd);
  }
  HostError Sync(int fd, SyncKind kind) override {
    if (signal_ != 0) return HostError::FromErrno(EINTR);
    return FileSystemWrapper::Sync(fd, kind);
  }
  HostError Rename(int folder, const std::string& from, const std::string& to) override {
    if (signal_ != 0) return HostError::FromErrno(EINTR);
    HostError err = FileSystemWrapper::Rename(folder, from, to);
    if (from.find(part_) != std::string::npos) signal_ = SIGTERM;
    return err;
  }

 private:
  const std::string part_;
  int signal_ = 0;
};

struct SignalCase {
  const char* name;
  const char* renamed_last;  // the rename that the signal comes with
  // The outputs new after the run, and so after a cut at its end; the
  // others are the old ones.
  std::set<std::string> made_new;
};

const SignalCase kSignalCases[] = {
    {"AfterTheFirstBulletin", ".NEWFILES.BBS.", {"/board/c/BBS/DISP/NEWFILES.BBS"}},
    {"AfterThePage",
     ".newfiles.html.",
     {"/board/c/BBS/DISP/NEWFILES.BBS", "/board/c/BBS/DISP/NEWFILES.RIP",
      "/board/c/BBS/DISP/NewFiles.txt", "/board/c/BBS/DISP/NEWFILES.ASC", "/www/newfiles.html"}},
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalWhileRenaming : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileRenaming, WhatWasRenamedBeforeItLasts) {
  const SignalCase& c = GetParam();
  MemoryHost memory(Board());
  memory.uid = memory.gid = kBoardOwner;
  SignalAfter signalled(&memory, c.renamed_last);
  TestHost base(&signalled);
  base.env["FRESHET_DRIVES"] = "C=/board/c";
  base.working_directory = "/board/c/WILDCAT";
  base.identity = {kBoardOwner, kBoardOwner, kBoardOwner, kBoardOwner, false, false};
  const Host host{base, base, base, base, base, base, signalled};
  RunOptions options;
  options.html = std::string(kWww) + "newfiles.html";
  options.atom = std::string(kWww) + "newfiles.xml";
  RunFreshet(host, "", options);
  // The signal's line last, and no failure beside it.
  EXPECT_TRUE(
      base.errors.ends_with("freshet: interrupted by SIGTERM; every bulletin is the old "
                            "one or a complete new one\n"))
      << base.errors;
  EXPECT_EQ(base.errors.find("cannot"), std::string::npos) << base.errors;
  const MemoryHost cut(WorstDisk(memory.CutPower()));
  for (const OldOutput& output : kOutputs) {
    const std::string now = memory.ReadFile(output.path);
    const std::string old = output.bytes == nullptr ? "" : output.bytes;
    if (c.made_new.count(output.path)) {
      EXPECT_NE(now, old) << output.path << " was not renamed";
      EXPECT_TRUE(cut.ReadFile(output.path) == now) << output.path << " is not lasting";
    } else {
      EXPECT_TRUE(now == old) << output.path << " was renamed";
      EXPECT_TRUE(cut.ReadFile(output.path) == old) << output.path << " is not the old one";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileRenaming, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) {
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
