// Power cuts, in memory: the disks that a power cut may leave, and a sweep
// that cuts the power after every host call of a run.
//
// The memory host keeps what is durable beside what the program sees
// (testing/memory_host.h says which call makes what durable). What a cut
// finds on the disk is modelled on a Linux file system as POSIX promises it,
// not on the milder ordering of a journalling one:
//  - what a sync made durable is there;
//  - each change of names that its folder's sync has not made durable (a
//    new name, a removal, a rename) is there or not, each on its own; a
//    rename is one change, so its new name is the old file or the new one,
//    never neither;
//  - an inode's bytes not yet synced are there whole, not at all, or torn:
//    the old size or the new one, and each 512-byte block the old bytes,
//    the new ones, or zeros where neither reached the disk;
//  - its owner and group, and apart from them its mode, not yet synced are
//    the old ones or the new ones;
//  - an inode that no name on the disk leads to is gone, as a file system's
//    check after the cut removes it; a new inode that one leads to is as it
//    was made, with what was synced of it since.
// The worst disk keeps only what was made durable; the others are drawn
// from everything in between with a seeded generator.
#ifndef FRESHET_TESTING_POWER_CUT_H_
#define FRESHET_TESTING_POWER_CUT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "testing/memory_host.h"

namespace freshet {

// The disk a cut leaves when nothing reached it but what was made durable.
MemoryTree WorstDisk(const PowerCut& cut);
// One of the disks a cut may leave, drawn with this seed.
MemoryTree DrawnDisk(const PowerCut& cut, uint64_t seed);

// A file system over a memory host that notes, after each of the program's
// calls, what a power cut then would find.
class PowerCutHost : public FileSystemWrapper {
 public:
  struct Cut {
    int64_t call = 0;  // the call after which the power is cut, 1-based
    std::string what;  // "Rename .NEWFILES.BBS.00000001.tmp -> NEWFILES.BBS"
    PowerCut power;
  };

  explicit PowerCutHost(MemoryHost* memory)
      : FileSystemWrapper(memory), memory_(memory), last_(memory->CutPower()) {}

  // Every call made.
  int64_t calls() const { return calls_; }
  // The cuts after which the disk may be other than after the call before
  // (or than before the first call): a call that changes nothing (a read,
  // say) leaves the cut before it.
  const std::vector<Cut>& cuts() const { return cuts_; }

  HostError OpenFolder(int base, const std::string& path, int* folder) override;
  HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) override;
  HostError ReadLink(int folder, const std::string& name, std::string* text) override;
  HostError OpenForReading(int folder, const std::string& name, int* fd,
                           HostFileInfo* info) override;
  HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) override;
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override;
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override;
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override;
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override;
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError Remove(int folder, const std::string& name) override;
  HostError SyncFolder(int folder) override;
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t* data) override;
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t* data, size_t n) override;
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd, SyncKind kind) override;
  HostError Close(int fd) override;

 private:
  HostError After(const std::string& what, HostError result);
  // The name a descriptor was opened with, for the calls' descriptions.
  std::string NameOf(int fd) const;
  void Opened(HostError result, int fd, const std::string& name);

  MemoryHost* memory_;
  PowerCut last_;
  int64_t calls_ = 0;
  std::vector<Cut> cuts_;
  std::map<int, std::string> names_;
};

// What a power cut can do wrong, in the order the sweep checks it.
enum class PowerCutProblem {
  // On a disk the cut leaves:
  kOutputGone,        // an output that was there is not
  kOutputBytes,       // an output's bytes are neither the old nor the new ones
  kOutputAttributes,  // its bytes are, its mode, owner or group are neither's
  kNotDurable,        // after a run that succeeded, an output's bytes are not the new ones
  kBoardChanged,      // anything else changed, came or went (own temporaries aside)
  // After the run that follows the cut:
  kNextRunFailed,      // it ended with a status other than 0
  kNextRunBytes,       // an output's bytes are not those a run on the untouched board writes
  kNextRunAttributes,  // its mode, owner or group are not
  kNextRunLeftover,    // a temporary file is still there
};
const char* PowerCutProblemName(PowerCutProblem problem);

struct PowerCutSweep {
  // The disk before the run, all of it durable, and who runs on it.
  MemoryTree board;
  uint32_t uid = 1000;
  uint32_t gid = 1000;
  uint32_t umask = 022;
  // The host paths of the files the run replaces or makes: each must be
  // the old one or the new one, with the old attributes or the new ones.
  // In their folders, a temporary file of one of them may be left by a cut;
  // nothing else may change.
  std::vector<std::string> outputs;
  // The run the power is cut in, and the one after the power is back (the
  // same when empty): each makes its calls on files, over the memory host
  // beneath (for a test that plants a fault in those calls), and returns
  // its exit status.
  using Run = std::function<int(FileSystem* files, MemoryHost* memory)>;
  Run run;
  Run next_run;
  // The disks drawn at each cut, besides the worst one, and their seed.
  int drawn = 8;
  uint64_t seed = 1;
};

struct PowerCutReport {
  int run_status = -1;
  int64_t cut_points = 0;       // the run's calls: the power cut after each
  int64_t distinct_cuts = 0;    // those after which the disk may differ from before
  int64_t disks = 0;            // the disks checked: at each cut the worst and those drawn
  int64_t distinct_disks = 0;   // of them, different ones, each followed by a run
  int64_t outputs_written = 0;  // outputs the run changed (so that the sweep tests something)
  std::map<PowerCutProblem, int64_t> problems;
  // The first few disks of each problem: where the power was cut, and what
  // was found.
  std::vector<std::string> examples;

  bool ok() const { return problems.empty(); }
  std::set<PowerCutProblem> kinds() const;
  // One line of figures, then a line for each kind of problem and the
  // examples.
  std::string Summary() const;
};

PowerCutReport SweepPowerCuts(const PowerCutSweep& sweep);

}  // namespace freshet

#endif  // FRESHET_TESTING_POWER_CUT_H_
