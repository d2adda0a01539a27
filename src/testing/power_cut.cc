/*
 * Makes the disks that a power cut could leave after the calls of a run and judges them against
 * the board before the run, the board after it, and what a following run makes of them.
 * PowerCutHost passes calls on to the memory host and notes a cut wherever the state a cut would
 * find has changed. SweepPowerCuts turns those cuts into whole trees, the worst one and some drawn
 * from a seed, flattens them into images keyed by path and hands these to Checker. Checker adds
 * what it finds to the one PowerCutReport of the sweep. The before, after and clean images have to
 * be complete before the first check, since all verdicts are comparisons with them.
 */
#include "testing/power_cut.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/replacing_file.h"

namespace freshet {
namespace {

// The unit in which bytes that were not synced reach the disk or not.
constexpr size_t kBlock = 512;
// Examples kept of each kind of problem.
constexpr int kExamplesOfEach = 3;

// --- The disks a cut leaves.

bool Chance(std::mt19937_64& random) {
  // Takes one number from the generator and uses its lowest bit, for even odds. Adding, dropping
  // or reordering a draw shifts those after it, so the same seed then gives other disks.
  return (random() & 1) != 0;
}

// Bytes that were being written when the power went: the old ones, the new
// ones, or torn between them block by block.
std::string TornBytes(const std::string& old, const std::string& now, std::mt19937_64& random) {
  // Three outcomes of about equal odds; 2 has no case and goes on to the mix of blocks below.
  switch (random() % 3) {
    case 0:
      return old;
    case 1:
      return now;
  }
  // The size is drawn apart from the blocks, so a file can have its new length while some or all
  // of its blocks are still the old ones.
  const size_t size = Chance(random) ? old.size() : now.size();
  // The zeros are needed: blocks skipped below, and the rest of a block copied only in part, keep
  // them.
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size; at += kBlock) {
    // Past the end of the bytes it came from, a block reads as zeros.
    const std::string& from = Chance(random) ? now : old;
    // Has to come before the subtraction below: with at past from.size() the unsigned difference
    // would wrap to a huge count.
    if (at >= from.size()) continue;
    // With 600 old bytes, 1300 new ones and the new size drawn, the block at 512 taken from the
    // old bytes copies min(512, 788, 88) = 88 bytes and leaves 424 zeros; the block at 1024 taken
    // from them is all zeros.
    const size_t n = std::min({kBlock, size - at, from.size() - at});
    bytes.replace(at, n, from.data() + at, n);
  }
  return bytes;
}

// A null generator gives the worst disk: the durable tree with nothing pending applied. Otherwise
// names are settled first, then the contents and attributes of the inodes, and the tree is tidied
// last.
MemoryTree DiskAfter(const PowerCut& cut, std::mt19937_64* random) {
  MemoryTree disk = cut.durable;
  if (random != nullptr) {
    for (const MemoryNameChanges& changes : cut.pending) {
      // One toss for each change, so a later change can be there without an earlier one: two
      // pending changes give four combinations.
      if (Chance(*random)) ApplyNameChanges(changes, &disk);
    }
    for (const auto& [number, latest] : cut.unsynced) {
      auto it = disk.inodes.find(number);
      // An inode that the tree does not hold has no old state to blend with, and no draw is spent
      // on it.
      if (it == disk.inodes.end()) continue;
      MemoryInode& inode = it->second;
      // Folders are left out because their entries come from the name changes above. Equal bytes
      // are not torn, which would only use up draws.
      if (latest.kind != MemoryInode::Kind::kFolder && latest.bytes != inode.bytes) {
        inode.bytes = TornBytes(inode.bytes, latest.bytes, *random);
      }
      // One toss for the pair: a change from 1000:1000 to 0:50 gives one or the other, not 0:1000.
      // The mode has a toss of its own, so it can lag behind the owner or run ahead of it.
      if (Chance(*random)) {
        inode.owner = latest.owner;
        inode.group = latest.group;
      }
      if (Chance(*random)) inode.mode = latest.mode;
    }
  }
  // Last, because the name changes applied above decide which inodes a name still leads to.
  TidyTree(&disk);
  return disk;
}

// --- What is on a disk, by path.

struct FileImage {
  MemoryInode::Kind kind = MemoryInode::Kind::kFile;
  std::string bytes;  // a file's or a symlink's
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;
  // Compares kind, bytes, owner, group and mode. Inode numbers are not part of an image, so a file
  // replaced by a new inode with the same content and attributes counts as unchanged.
  bool operator==(const FileImage&) const = default;
  bool SameAttributes(const FileImage& other) const {
    return owner == other.owner && group == other.group && mode == other.mode;
  }
};
using Images = std::map<std::string, FileImage>;

// Walks down from a folder whose own image is not added, so the root has none and changes to its
// attributes go unnoticed. The root's path is "", which makes its entries "/name". An inode with
// two names gets two images. A name that leads to an inode the tree lacks makes at() throw.
void AddImages(const MemoryTree& tree, uint64_t folder, const std::string& path, Images* images) {
  for (const auto& [name, entry] : tree.inodes.at(folder).entries) {
    const MemoryInode& node = tree.inodes.at(entry.inode);
    const std::string here = path + "/" + name;
    FileImage& image = (*images)[here];
    image.kind = node.kind;
    // A folder's image keeps empty bytes, so folders compare by kind and attributes; their
    // contents are compared as paths of their own.
    if (node.kind != MemoryInode::Kind::kFolder) image.bytes = node.bytes;
    image.owner = node.owner;
    image.group = node.group;
    image.mode = node.mode;
    if (node.kind == MemoryInode::Kind::kFolder) AddImages(tree, entry.inode, here, images);
  }
}

// Every entry that a walk from the root reaches, by its path.
Images ImagesOf(const MemoryTree& tree) {
  Images images;
  AddImages(tree, MemoryTree::kRoot, "", &images);
  return images;
}

// A tree as one text, the same for the same disk.
std::string Fingerprint(const MemoryTree& tree) {
  std::string text;
  for (const auto& [number, node] : tree.inodes) {
    // The length before the bytes keeps a file's content from being read as the fields that
    // follow. Inode numbers and each entry's made value are included too, so two disks with equal
    // images can still count as different.
    text += std::to_string(number) + " " + std::to_string(static_cast<int>(node.kind)) + " " +
            std::to_string(node.owner) + ":" + std::to_string(node.group) + " " +
            std::to_string(node.mode) + " " + std::to_string(node.bytes.size()) + ":" + node.bytes;
    for (const auto& [name, entry] : node.entries) {
      text += " " + name + "=" + std::to_string(entry.inode) + "@" + std::to_string(entry.made);
    }
    text += "\n";
  }
  return text;
}

// Null stands for "no such path", and the checks rely on it. The pointer leads into the map, so it
// is good only as long as the images are.
const FileImage* Find(const Images& images, const std::string& path) {
  auto it = images.find(path);
  return it == images.end() ? nullptr : &it->second;
}

std::string Attributes(const FileImage& image) {
  // Large enough: 11 octal digits, two numbers of up to 10 digits, two separators and the end take
  // 34 bytes. Mode 0644 with owner and group 1000 gives "0644 1000:1000".
  char text[64];
  std::snprintf(text, sizeof text, "%04o %u:%u", image.mode, image.owner, image.group);
  return text;
}

std::string Described(const FileImage* image) {
  if (image == nullptr) return "none";
  if (image->kind != MemoryInode::Kind::kFile) return "not a file";
  // Blocks that did not reach the disk read as zeros, so their count in the message hints at bytes
  // that were not synced.
  size_t zeros = 0;
  for (char c : image->bytes) zeros += c == '\0';
  std::string text = std::to_string(image->bytes.size()) + " bytes";
  if (zeros > 0) text += " (" + std::to_string(zeros) + " of them zeros)";
  return text + ", " + Attributes(*image);
}

// "/bbs/FILES" gives "/bbs", and "/FILES" gives "", the path of the root in the images.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}
std::string NameOf(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  return path.substr(path.find_last_of('/') + 1);
}

// Seeds for each drawn disk, well apart.
uint64_t Mixed(uint64_t seed, uint64_t cut, uint64_t drawn) {
  // Cut 2 with drawn 3 gives the multiplier 2004. The multipliers are distinct as long as fewer
  // than 1000 disks are drawn at a cut; from there on, cut 0 with drawn 1000 would meet cut 1 with
  // drawn 0. The steps below can be undone modulo 2^64, so different values of z stay different.
  uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (cut * 1000 + drawn + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The checks of one sweep.
class Checker {
 public:
  // Keeps references and a pointer, not copies: the sweep, the three sets of images and the report
  // have to outlive the checker.
  Checker(const PowerCutSweep& sweep, const Images& before, const Images& after,
          const Images& clean, PowerCutReport* report)
      : sweep_(sweep), before_(before), after_(after), clean_(clean), report_(report) {}

  // A disk the cut left: each output old or new, nothing else changed but
  // own temporary files.
  void CheckDisk(const Images& disk, const std::string& where) {
    for (const std::string& output : sweep_.outputs) {
      const FileImage* was = Find(before_, output);
      const FileImage* made = Find(after_, output);
      const FileImage* now = Find(disk, output);
      // An output that was not there before may still be missing. The new state is accepted only
      // where the run left a file, so a missing output does not pass as the new one.
      const bool as_before = was == nullptr ? now == nullptr : now != nullptr && *now == *was;
      const bool as_made = made != nullptr && now != nullptr && *now == *made;
      if (as_before || as_made) continue;
      const std::string seen = output + ": " + Described(now) + "; the old one: " + Described(was) +
                               ", the new one: " + Described(made);
      // First, since the next branch reads now. A missing output gets here only if it was there
      // before: missing both times has already passed as unchanged.
      if (now == nullptr) {
        Found(PowerCutProblem::kOutputGone, where, seen);
      } else if ((was != nullptr && now->bytes == was->bytes) ||
                 (made != nullptr && now->bytes == made->bytes)) {
        Found(PowerCutProblem::kOutputAttributes, where, seen);
      } else {
        Found(PowerCutProblem::kOutputBytes, where, seen);
      }
    }
    CheckRest(disk, where, /*temporaries_allowed=*/true);
  }

  // A disk after a run that succeeded: every output has the new bytes (its
  // attributes are CheckDisk's).
  void CheckDurable(const Images& disk, const std::string& where) {
    // Stricter than CheckDisk: an old file still intact passes there but is a problem here, as the
    // run has reported success.
    for (const std::string& output : sweep_.outputs) {
      const FileImage* made = Find(after_, output);
      const FileImage* now = Find(disk, output);
      // Where the run left no file at an output's path, there are no new bytes to ask for.
      if (made == nullptr ||
          (now != nullptr && now->kind == made->kind && now->bytes == made->bytes)) {
        continue;
      }
      Found(PowerCutProblem::kNotDurable, where,
            output + ": " + Described(now) + "; the run wrote " + Described(made));
    }
  }

  // The disk after the run that followed the cut: every output what a run
  // on the untouched board writes, nothing left behind.
  void CheckNextRun(int status, const Images& disk, const std::string& where) {
    // A failed run does not end the check; its outputs and leftovers are still compared, so one
    // disk can add several problems.
    if (status != 0) {
      Found(PowerCutProblem::kNextRunFailed, where, "exit status " + std::to_string(status));
    }
    for (const std::string& output : sweep_.outputs) {
      const FileImage* want = Find(clean_, output);
      const FileImage* now = Find(disk, output);
      if (want == nullptr || (now != nullptr && *now == *want)) continue;
      const std::string seen = output + ": " + Described(now) + "; a run on the untouched board " +
                               "writes " + Described(want);
      // The images are known to differ here, so with kind and bytes equal the difference is in
      // owner, group or mode.
      const bool same_bytes =
          now != nullptr && now->kind == want->kind && now->bytes == want->bytes;
      Found(same_bytes ? PowerCutProblem::kNextRunAttributes : PowerCutProblem::kNextRunBytes,
            where, seen);
    }
    CheckRest(disk, where + ", after the next run", /*temporaries_allowed=*/false);
  }

 private:
  bool IsOwnTemporary(const std::string& path) const {
    for (const std::string& output : sweep_.outputs) {
      // The folder has to match as well: a file with a temporary's name in some other folder
      // counts as a change to the board.
      if (FolderOf(path) == FolderOf(output) && IsTemporaryOf(NameOf(path), NameOf(output))) {
        return true;
      }
    }
    return false;
  }

  bool IsOutput(const std::string& path) const {
    for (const std::string& output : sweep_.outputs) {
      if (path == output) return true;
    }
    return false;
  }

  // Everything but the outputs as it was, own temporary files aside where
  // a cut may leave them.
  void CheckRest(const Images& disk, const std::string& where, bool temporaries_allowed) {
    // Finds what is new or changed; what is gone has no entry in disk and is left to the second
    // loop.
    for (const auto& [path, image] : disk) {
      if (IsOutput(path)) continue;
      const FileImage* was = Find(before_, path);
      if (was != nullptr && *was == image) continue;
      if (IsOwnTemporary(path)) {
        if (!temporaries_allowed) Found(PowerCutProblem::kNextRunLeftover, where, path);
        continue;
      }
      Found(PowerCutProblem::kBoardChanged, where,
            path + (was == nullptr ? ": not there before" : ": changed"));
    }
    for (const auto& [path, image] : before_) {
      if (IsOutput(path) || disk.count(path) != 0) continue;
      // A temporary file that a killed run left may go.
      if (IsOwnTemporary(path)) continue;
      Found(PowerCutProblem::kBoardChanged, where, path + ": gone");
    }
  }

  void Found(PowerCutProblem problem, const std::string& where, const std::string& what) {
    // The count goes up for each finding, but only the first three, at counts 0, 1 and 2, leave a
    // text. The entry made here is also what turns the report's ok() false.
    if (report_->problems[problem]++ < kExamplesOfEach) {
      report_->examples.push_back(std::string(PowerCutProblemName(problem)) + ": " + where + ": " +
                                  what);
    }
  }

  const PowerCutSweep& sweep_;
  const Images& before_;
  const Images& after_;
  const Images& clean_;
  PowerCutReport* report_;
};

}  // namespace

MemoryTree WorstDisk(const PowerCut& cut) {
  return DiskAfter(cut, nullptr);
}

MemoryTree DrawnDisk(const PowerCut& cut, uint64_t seed) {
  // A fresh generator for each disk, so the result depends on the cut and the seed alone and not
  // on the disks drawn before it.
  std::mt19937_64 random(seed);
  return DiskAfter(cut, &random);
}

// --- The host that notes the cuts.

HostError PowerCutHost::After(const std::string& what, HostError result) {
  // The wrapped call has already been made: it is an argument of After or a statement before it.
  // CutPower therefore sees its effect. Calls that failed are counted as well.
  ++calls_;
  PowerCut power = memory_->CutPower();
  // last_ starts as the state when this host was made, so the first call is compared too. A write
  // between two reads, as call 2, gives a single cut numbered 2.
  if (!(power == last_)) {
    // Copied before the move below, which leaves power without its contents.
    last_ = power;
    cuts_.push_back({calls_, what, std::move(power)});
  }
  return result;
}

std::string PowerCutHost::NameOf(int fd) const {
  // A descriptor that is not in names_, one already closed for instance, is described by its
  // number alone.
  auto it = names_.find(fd);
  return "fd " + std::to_string(fd) + (it == names_.end() ? "" : " (" + it->second + ")");
}

void PowerCutHost::Opened(HostError result, int fd, const std::string& name) {
  // A failed open has no descriptor to name. Assigning replaces the name left from an earlier use
  // of the same number.
  if (result.ok()) names_[fd] = name;
}

HostError PowerCutHost::OpenFolder(int base, const std::string& path, int* folder) {
  // A statement of its own, because Opened needs the descriptor that the call writes to *folder.
  // The other opening calls follow the same order.
  HostError err = FileSystemWrapper::OpenFolder(base, path, folder);
  Opened(err, *folder, path);
  return After("OpenFolder " + path, err);
}

HostError PowerCutHost::OpenEntry(int folder, const std::string& name, int* fd,
                                  HostFileInfo* info) {
  HostError err = FileSystemWrapper::OpenEntry(folder, name, fd, info);
  Opened(err, *fd, name);
  return After("OpenEntry " + name, err);
}

HostError PowerCutHost::ReadLink(int folder, const std::string& name, std::string* text) {
  return After("ReadLink " + name, FileSystemWrapper::ReadLink(folder, name, text));
}

HostError PowerCutHost::OpenForReading(int folder, const std::string& name, int* fd,
                                       HostFileInfo* info) {
  HostError err = FileSystemWrapper::OpenForReading(folder, name, fd, info);
  Opened(err, *fd, name);
  return After("OpenForReading " + name, err);
}

HostError PowerCutHost::OpenDeviceForWriting(int folder, const std::string& name, int* fd) {
  HostError err = FileSystemWrapper::OpenDeviceForWriting(folder, name, fd);
  Opened(err, *fd, name);
  return After("OpenDeviceForWriting " + name, err);
}

HostError PowerCutHost::GetEntryInfo(int folder, const std::string& name, bool follow_link,
                                     HostFileInfo* info) {
  return After("GetEntryInfo " + name,
               FileSystemWrapper::GetEntryInfo(folder, name, follow_link, info));
}

HostError PowerCutHost::ListFolder(int folder, std::vector<HostDirEntry>* entries) {
  return After("ListFolder " + NameOf(folder), FileSystemWrapper::ListFolder(folder, entries));
}

HostError PowerCutHost::CreateTemporary(int folder, const std::string& stem,
                                        const std::string& suffix, std::string* name, int* fd) {
  HostError err = FileSystemWrapper::CreateTemporary(folder, stem, suffix, name, fd);
  Opened(err, *fd, *name);
  // The call itself picks the name, so the description can be put together only afterwards; after
  // a failure the stem stands in for it.
  return After("CreateTemporary " + (err.ok() ? *name : stem), err);
}

HostError PowerCutHost::RemoveAbandoned(int folder, const std::string& name, bool* removed) {
  return After("RemoveAbandoned " + name,
               FileSystemWrapper::RemoveAbandoned(folder, name, removed));
}

HostError PowerCutHost::CopyAttributes(int folder, const std::string& name, int fd,
                                       AttributeCopy* copy) {
  return After("CopyAttributes " + name + " to " + NameOf(fd),
               FileSystemWrapper::CopyAttributes(folder, name, fd, copy));
}

HostError PowerCutHost::Rename(int folder, const std::string& from, const std::string& to) {
  return After("Rename " + from + " -> " + to, FileSystemWrapper::Rename(folder, from, to));
}

HostError PowerCutHost::Remove(int folder, const std::string& name) {
  return After("Remove " + name, FileSystemWrapper::Remove(folder, name));
}

HostError PowerCutHost::SyncFolder(int folder) {
  return After("SyncFolder " + NameOf(folder), FileSystemWrapper::SyncFolder(folder));
}

HostError PowerCutHost::ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) {
  return After("ReadAt " + NameOf(fd), FileSystemWrapper::ReadAt(fd, pos, buffer, n, got));
}

HostError PowerCutHost::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  return After("MapForReading " + NameOf(fd), FileSystemWrapper::MapForReading(fd, pos, n, data));
}

HostError PowerCutHost::MappingFailure(const uint8_t* data) {
  return After("MappingFailure", FileSystemWrapper::MappingFailure(data));
}

void PowerCutHost::Unmap(const uint8_t* data) {
  FileSystemWrapper::Unmap(data);
  // There is no result to pass on; the default HostError only lets After count the call and look
  // for a change.
  After("Unmap", HostError());
}

void PowerCutHost::ReleasePages(const uint8_t* data, size_t n) {
  FileSystemWrapper::ReleasePages(data, n);
  After("ReleasePages", HostError());
}

HostError PowerCutHost::SeekEnd(int fd, uint64_t* size) {
  return After("SeekEnd " + NameOf(fd), FileSystemWrapper::SeekEnd(fd, size));
}

HostError PowerCutHost::Write(int fd, const void* data, size_t n) {
  return After("Write " + NameOf(fd) + " " + std::to_string(n) + " bytes",
               FileSystemWrapper::Write(fd, data, n));
}

HostError PowerCutHost::Sync(int fd, SyncKind kind) {
  return After(std::string(kind == SyncKind::kData ? "Sync (data) " : "Sync ") + NameOf(fd),
               FileSystemWrapper::Sync(fd, kind));
}

HostError PowerCutHost::Close(int fd) {
  // Built before the erase, or the description would lose the name. The erase keeps a later
  // descriptor with the same number from being shown under this file's name.
  const std::string what = "Close " + NameOf(fd);
  names_.erase(fd);
  return After(what, FileSystemWrapper::Close(fd));
}

// --- The sweep.

const char* PowerCutProblemName(PowerCutProblem problem) {
  switch (problem) {
    case PowerCutProblem::kOutputGone:
      return "an output is gone";
    case PowerCutProblem::kOutputBytes:
      return "an output is neither the old file nor the new one";
    case PowerCutProblem::kOutputAttributes:
      return "an output has neither the old attributes nor the new ones";
    case PowerCutProblem::kNotDurable:
      return "an output of a run that succeeded is not the new file";
    case PowerCutProblem::kBoardChanged:
      return "something else changed";
    case PowerCutProblem::kNextRunFailed:
      return "the next run failed";
    case PowerCutProblem::kNextRunBytes:
      return "after the next run, an output is not the one it writes on the untouched board";
    case PowerCutProblem::kNextRunAttributes:
      return "after the next run, an output has other attributes than on the untouched board";
    case PowerCutProblem::kNextRunLeftover:
      return "after the next run, a temporary file is left";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::set<PowerCutProblem> PowerCutReport::kinds() const {
  std::set<PowerCutProblem> kinds;
  // An entry in problems exists only once something was found, so its count needs no test.
  for (const auto& [problem, count] : problems) kinds.insert(problem);
  return kinds;
}

std::string PowerCutReport::Summary() const {
  std::string text = std::to_string(cut_points) + " cut points (" + std::to_string(distinct_cuts) +
                     " of them changed what a cut finds), " + std::to_string(disks) +
                     " disks checked, " + std::to_string(distinct_disks) +
                     " of them different, each followed by a run";
  if (ok()) return text + ": no problem\n";
  text += ":\n";
  for (const auto& [problem, count] : problems) {
    text += "  " + std::to_string(count) + " times: " + PowerCutProblemName(problem) + "\n";
  }
  text += "for example:\n";
  for (const std::string& example : examples) text += "  " + example + "\n";
  return text;
}

PowerCutReport SweepPowerCuts(const PowerCutSweep& sweep) {
  PowerCutReport report;
  // Used on all the memory hosts before their runs: with another user or umask, files made by one
  // run could differ in owner or mode from those of another and show up as problems.
  auto as_the_runs = [&sweep](MemoryHost& host) {
    host.uid = sweep.uid;
    host.gid = sweep.gid;
    host.umask = sweep.umask;
  };
  // Binds to one of the two functions in sweep without a copy; an empty std::function tests as
  // false.
  const auto& next_run = sweep.next_run ? sweep.next_run : sweep.run;

  // The run, with the power cut after each call.
  MemoryHost memory(sweep.board);
  as_the_runs(memory);
  // Made before the run starts, as its constructor takes the state that the first call is compared
  // with.
  PowerCutHost cutting(&memory);
  report.run_status = sweep.run(&cutting, &memory);
  report.cut_points = cutting.calls();
  report.distinct_cuts = static_cast<int64_t>(cutting.cuts().size());
  const Images before = ImagesOf(sweep.board);
  // Whatever the run left is the new state, even if its status is not 0.
  const Images after = ImagesOf(memory.tree());
  for (const std::string& output : sweep.outputs) {
    const FileImage* was = Find(before, output);
    const FileImage* made = Find(after, output);
    if (made != nullptr && (was == nullptr || !(*was == *made))) ++report.outputs_written;
  }
  // What the next run must leave: what it leaves on the untouched board.
  MemoryHost untouched(sweep.board);
  as_the_runs(untouched);
  const int clean_status = next_run(&untouched, &untouched);
  const Images clean = ImagesOf(untouched.tree());
  Checker checker(sweep, before, after, clean, &report);
  // The clean images are compared with themselves here, so the outputs match, and what is reported
  // is the status and anything else this run changed or left. The sweep still goes on.
  if (clean_status != 0) checker.CheckNextRun(clean_status, clean, "on the untouched board");

  std::set<std::string> seen;
  const std::vector<PowerCutHost::Cut>& cuts = cutting.cuts();
  for (size_t i = 0; i < cuts.size(); ++i) {
    const PowerCutHost::Cut& cut = cuts[i];
    // Calls after the last cut changed nothing, so it stands for the end of the run. A run without
    // cuts has no disks to check.
    const bool last = i + 1 == cuts.size();
    // -1 stands for the worst disk, so drawn = 8 checks nine disks at each cut.
    for (int drawn = -1; drawn < sweep.drawn; ++drawn) {
      const MemoryTree disk =
          drawn < 0 ? WorstDisk(cut.power) : DrawnDisk(cut.power, Mixed(sweep.seed, i, drawn));
      const std::string where = "cut after call #" + std::to_string(cut.call) + " (" + cut.what +
                                "), " +
                                (drawn < 0 ? "the worst disk" : "disk " + std::to_string(drawn));
      ++report.disks;
      const Images images = ImagesOf(disk);
      // Before the test for repeats: a disk still holding the old files may have been seen, and
      // rightly accepted, at an earlier cut, yet after a successful run it is a problem.
      if (last && report.run_status == 0) checker.CheckDurable(images, where);
      // The checks below depend on the disk's content, so a repeat would only add the same
      // findings again. A problem is therefore reported with the first cut that left the disk.
      if (!seen.insert(Fingerprint(disk)).second) continue;
      ++report.distinct_disks;
      checker.CheckDisk(images, where);
      // The power back: the next run on what the cut left.
      MemoryHost again(disk);
      as_the_runs(again);
      // The memory host serves as both arguments, with no PowerCutHost between: no cuts are noted
      // in this run.
      const int status = next_run(&again, &again);
      checker.CheckNextRun(status, ImagesOf(again.tree()), where);
    }
  }
  return report;
}

}  // namespace freshet
