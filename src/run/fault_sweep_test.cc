// Every host call of a complete run, made to fail in turn.
//
// A clean run on a small board counts its host calls, M. Then, for every N in
// 1..M and every errno value of the table below, the same board is set up
// afresh and run with call N failing. Each run must end with status 0 and the
// completion screen, or status 1 and the report that belongs to the call that
// failed and to the step the run was in; each bulletin must be byte for byte
// the old one or the complete new one (the new one exactly when it was
// completed before the failure); no temporary file and no open descriptor may
// be left, and the board's own files must be unchanged.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "common/cp437.h"
#include "run/run_sequence.h"
#include "testing/fault_host.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

// What a failed host call turns into: the failure number of a run-time
// failure, the DOS error that a DOS service reports, and the failure number
// of a run-time failure that came from a DOS error (a name that could not be
// resolved).
struct ErrnoCase {
  int err;
  const char* name;
  int failure;
  int dos_error;
  int failure_via_dos;
};

constexpr ErrnoCase kErrnoCases[] = {
    {EIO, "EIO", 72, 31, 72},      {ENOSPC, "ENOSPC", 61, 31, 72}, {EACCES, "EACCES", 70, 5, 70},
    {ENOENT, "ENOENT", 53, 2, 53}, {EMFILE, "EMFILE", 67, 4, 67},
};

const char kCompletion[] = "Output files are complete.";
const char kBadFormat[] = "Configuration file: FRESHET.CFG bad format. See documentation.";
const char kWriteNote[] = "Error writing output file - check FRESHET.CFG";
const char kNoMakewild[] = "Unable to locate MAKEWILD.DAT in the DOS path.";
const char kPleaseWriteDown[] = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const char kFiveSeconds[] = " Program will terminate in 5 seconds - or strike any key ";
const char kFifteenSeconds[] = "Program will terminate in 15 seconds - or strike any key";
constexpr int kPathNotFoundFailure = 76;
constexpr int kDosFileNotFoundResult = 258;
constexpr int kDosPathNotFoundResult = 259;

// A centred line inside the frame, as the screen dump shows it.
std::string Centred(const std::string& text) {
  int column = 40 - static_cast<int>(text.size() / 2);
  std::string row = "\u2551" + std::string(column - 2, ' ') + Cp437ToUtf8(text);
  int used = column - 1 + static_cast<int>(text.size());
  row += std::string(78 - used, ' ') + "\u2551";
  return row;
}

// --- The board.

constexpr int kBulletins = 3;
// The bulletins' host names: the text bulletin is already there in another
// spelling, which the program must find (and replace) without regard to case.
const char* const kBulletinNames[kBulletins] = {"NEWFILES.BBS", "NEWFILES.RIP", "NewFiles.txt"};
const char* const kOldBulletins[kBulletins] = {
    "old BBS bulletin\r\n", "old RIP bulletin\r\n@0E@with colour\r\n", "old text bulletin\r\n"};
const char kRipHeader[] = "!|*|1K|w0000|c0F\r\n!|@0000Welcome\r\n!|#|#|#\r\n";

struct Upload {
  FileRecordSpec record;
  bool listed;
};

std::vector<Upload> Uploads() {
  std::vector<Upload> uploads;
  const char* names[] = {"ZEBRA.ZIP", "ALPHA.ARJ", "MIDDLE.LZH", "BETA.ZIP",
                         "GAMMA.TXT", "DELTA.EXE", "OMEGA.ZIP",  "KAPPA.ZIP",
                         "SIGMA.GIF", "THETA.DOC", "LAMBDA.ZIP", "EPSILON.ZIP"};
  uint16_t day = kTestToday;
  for (const char* name : names) {
    FileRecordSpec r = NewUpload(
        name, day--,
        std::string("The file ") + name + " with a description long enough to be split in two");
    r.size = 1000 * day % 7654321;
    r.downloads = day % 100;
    uploads.push_back({r, true});
  }
  // Too old, and in an excluded area: in the file but not listed.
  uploads.insert(uploads.begin() + 3, {NewUpload("OLD.ZIP", kTestToday - 40), false});
  FileRecordSpec excluded = NewUpload("HIDDEN.ZIP");
  excluded.area = 3;
  uploads.insert(uploads.begin() + 7, {excluded, false});
  return uploads;
}

void SetUpBoard(TestBoard& board, bool with_rip_header) {
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE",
                     "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP", "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT",
                     "EXCLUDE=3", "DAYSOLD=14"});
  if (with_rip_header) board.dir.Write("c/WILDCAT/FRESHET.RIP", kRipHeader);
  std::vector<FileRecordSpec> records;
  for (const Upload& u : Uploads()) records.push_back(u.record);
  board.WriteAllfiles(records);
  for (int i = 0; i < kBulletins; ++i) {
    board.dir.Write(std::string("c/BBS/DISP/") + kBulletinNames[i], kOldBulletins[i]);
  }
}

// Every file of the board's folder, by name.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListNames(folder)) {
    files[name] = ReadFileBytes(folder + "/" + name);
  }
  return files;
}

struct Outcome {
  int status = -1;
  std::string screen;
  std::vector<int64_t> waits;
  std::vector<HostCall> calls;
  std::vector<int> open_descriptors;
  std::map<std::string, std::string> bulletin_folder;
  std::map<std::string, std::string> board_folder;
  std::vector<std::string> drive_root;

  std::string Row(int row) const { return DumpRow(screen, row); }
};

Outcome RunBoard(int64_t fail_at, int err, bool with_rip_header = true) {
  TestBoard board;
  SetUpBoard(board, with_rip_header);
  TestHost disk;
  disk.env = board.host.env;
  disk.working_directory = board.host.working_directory;
  disk.today = board.host.today;
  FaultHost host(&disk);
  host.FailCall(fail_at, err);
  Outcome out;
  out.status = RunFreshet(host, "");
  out.screen = disk.output;
  out.waits = disk.waits;
  out.calls = host.calls();
  out.open_descriptors = host.OpenDescriptors();
  out.bulletin_folder = Files(board.HostPath("BBS/DISP"));
  out.board_folder = Files(board.HostPath("WILDCAT"));
  out.drive_root = ListNames(board.HostPath(""));
  return out;
}

// --- Where a call falls in the run.

enum class Phase {
  kLocateConfig,   // finding the configuration file, and resolving its name
  kReadConfig,     // the configuration file open
  kFindMakewild,   // finding MAKEWILD.DAT and resolving its name
  kReadMakewild,   // MAKEWILD.DAT open
  kFindDatabase,   // resolving the name of ALLFILES.DAT
  kReadDatabase,   // ALLFILES.DAT opened and read (its header and the scan)
  kBulletin,       // writing bulletin `bulletin`
  kCloseDatabase,  // closing ALLFILES.DAT at the end
};

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kLocateConfig:
      return "locate configuration";
    case Phase::kReadConfig:
      return "read configuration";
    case Phase::kFindMakewild:
      return "find MAKEWILD.DAT";
    case Phase::kReadMakewild:
      return "read MAKEWILD.DAT";
    case Phase::kFindDatabase:
      return "find ALLFILES.DAT";
    case Phase::kReadDatabase:
      return "read ALLFILES.DAT";
    case Phase::kBulletin:
      return "bulletin";
    case Phase::kCloseDatabase:
      return "close ALLFILES.DAT";
  }
  return "?";
}

struct Place {
  Phase phase = Phase::kLocateConfig;
  int bulletin = 0;   // 1..3 while a bulletin is written
  int completed = 0;  // bulletins that have taken their old one's place before this call
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The place of every call of the clean run, from the calls that mark the
// steps: the opens and closes of the board's files and the bulletins' renames.
std::vector<Place> Classify(const std::vector<HostCall>& calls) {
  std::vector<Place> places;
  Place now;
  for (const HostCall& call : calls) {
    const bool on_config = EndsWith(call.path, "/FRESHET.CFG");
    const bool on_makewild = EndsWith(call.path, "/MAKEWILD.DAT");
    const bool on_database = EndsWith(call.path, "/ALLFILES.DAT") && call.fd >= 0;
    if (call.function == "OpenForReading" && on_config) now.phase = Phase::kReadConfig;
    if (call.function == "OpenForReading" && on_makewild) now.phase = Phase::kReadMakewild;
    if (call.function == "OpenForReading" && EndsWith(call.path, "/ALLFILES.DAT")) {
      now.phase = Phase::kReadDatabase;
    }
    if (now.phase == Phase::kReadDatabase && !(on_database && call.function == "ReadAt") &&
        call.function != "OpenForReading") {
      now.phase = Phase::kBulletin;
      now.bulletin = 1;
    }
    if (now.phase == Phase::kBulletin && now.bulletin > kBulletins) {
      now.phase = Phase::kCloseDatabase;
    }
    places.push_back(now);
    if (call.function == "Close" && on_config) now.phase = Phase::kFindMakewild;
    if (call.function == "Close" && on_makewild) now.phase = Phase::kFindDatabase;
    if (call.function == "Rename" && now.phase == Phase::kBulletin) {
      ++now.bulletin;
      ++now.completed;
    }
  }
  return places;
}

// --- What a run may end in.

struct Report {
  std::string rows[4];  // rows 20 to 23
  std::vector<int64_t> waits;
  bool completion_shown = false;
  int completed = 0;  // bulletins that are the new ones
  std::string what;
};

Report ExpectFatal(const std::string& context, int failure, int completed) {
  Report r;
  r.completed = completed;
  r.rows[0] = Centred(context);
  r.rows[1] = Centred("");
  if (failure >= 70) {
    const char* line = failure == 70   ? "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"
                       : failure == 71 ? "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER"
                       : failure == 72 ? "FAULTY FLOPPY DISK - PLEASE USE ANOTHER"
                                       : "";
    r.rows[2] = Centred(line);
    r.rows[3] = Centred(failure <= 72 ? kFifteenSeconds : "");
    if (failure <= 72) r.waits = {15000};
  } else {
    if (failure != 0) r.rows[1] = Centred(" ++ TRACEBACK: " + std::to_string(failure));
    r.rows[2] = Centred(kPleaseWriteDown);
    r.rows[3] = Centred(kFiveSeconds);
    r.waits = {5000};
  }
  r.what = "fatal report \"" + context + "\", failure " + std::to_string(failure);
  return r;
}

Report ExpectResultCode(int code, int element, bool completion_shown, int completed) {
  Report r;
  r.completed = completed;
  r.completion_shown = completion_shown;
  r.rows[0] = Centred("");
  r.rows[1] = Centred("");
  r.rows[2] =
      Centred("ECode error: " + std::to_string(code) + ", Element: " + std::to_string(element));
  r.rows[3] = Centred("");
  r.what = "ECode error: " + std::to_string(code) + ", Element: " + std::to_string(element);
  return r;
}

struct Expected {
  bool success = false;         // the clean run's result
  bool headerless_rip = false;  // the RIP bulletin without its header (the header "not found")
  bool new_spelling = false;    // the text bulletin written under the name as configured
  std::vector<Report> reports;
  bool classified = true;
};

class FaultSweep {
 public:
  FaultSweep() {
    clean_ = RunBoard(0, 0);
    places_ = Classify(clean_.calls);
    headerless_ = RunBoard(0, 0, false);
    int k = 1;
    for (const Upload& u : Uploads()) {
      record_listed_[k++] = u.listed;
      if (u.listed) ++listed_;
    }
  }

  const Outcome& clean() const { return clean_; }
  const Outcome& headerless() const { return headerless_; }
  const std::vector<Place>& places() const { return places_; }
  std::string Bulletin(const Outcome& o, int i) const {
    auto it = o.bulletin_folder.find(kBulletinNames[i]);
    return it == o.bulletin_folder.end() ? "<missing>" : it->second;
  }

  Expected Expect(const HostCall& call, const Place& place, const ErrnoCase& e) const {
    Expected x;
    const bool search = call.kind == HostCallKind::kDirectorySearch;
    const int dos_result = 256 + e.dos_error;
    switch (place.phase) {
      case Phase::kLocateConfig:
        // A failed search makes the file "not found" once, which a later
        // search of the path may undo; a failure while its full name is
        // resolved for reading is a configuration failure.
        x.classified = search;
        x.success = true;
        x.reports = {
            ExpectFatal("C:\\WILDCAT\\FRESHET.CFG -- not found.  See documentation.", 0, 0),
            ExpectFatal("FRESHET.CFG -- not found.  See documentation.", 0, 0),
            ExpectFatal(kBadFormat, 0, 0)};
        break;
      case Phase::kReadConfig:
        if (call.kind == HostCallKind::kClose) {
          x.success = true;  // the whole file was read
        } else {
          x.classified = call.kind == HostCallKind::kOpen || call.kind == HostCallKind::kRead;
          x.reports = {ExpectFatal(kBadFormat, 0, 0)};
        }
        break;
      case Phase::kFindMakewild:
        x.classified = search;
        x.success = true;
        x.reports = {ExpectFatal(kNoMakewild, 0, 0), ExpectResultCode(dos_result, 1, false, 0),
                     ExpectResultCode(kDosPathNotFoundResult, 1, false, 0)};
        break;
      case Phase::kReadMakewild:
        x.classified = !search;
        x.reports = {ExpectResultCode(dos_result, 1, false, 0)};
        break;
      case Phase::kFindDatabase:
        x.classified = search;
        x.success = true;
        x.reports = {ExpectResultCode(dos_result, 1, false, 0),
                     ExpectResultCode(kDosFileNotFoundResult, 1, false, 0),
                     ExpectResultCode(kDosPathNotFoundResult, 1, false, 0)};
        break;
      case Phase::kReadDatabase:
        x.classified = call.kind == HostCallKind::kOpen || call.kind == HostCallKind::kRead;
        x.reports = {ExpectResultCode(dos_result, ElementAt(call), false, 0)};
        break;
      case Phase::kBulletin:
        if (search) {
          // Resolving the bulletin's name, or finding the RIP header file.
          x.success = true;
          x.reports = {ExpectFatal(kWriteNote, e.failure_via_dos, place.completed),
                       ExpectFatal(kWriteNote, kPathNotFoundFailure, place.completed),
                       ExpectFatal(kWriteNote, 53, place.completed)};
          x.headerless_rip = place.bulletin == 2;
          x.new_spelling = place.bulletin == 3 && e.err == ENOENT;
        } else if (call.kind == HostCallKind::kClose && EndsWith(call.path, "/FRESHET.RIP")) {
          x.success = true;  // the header was read to its end
        } else {
          x.reports = {ExpectFatal(kWriteNote, e.failure, place.completed)};
        }
        break;
      case Phase::kCloseDatabase:
        x.classified = call.kind == HostCallKind::kClose;
        x.reports = {ExpectResultCode(dos_result, listed_ + 1, true, kBulletins)};
        break;
    }
    return x;
  }

  // What is wrong with the outcome of a faulted run; empty when nothing is.
  std::string Check(const Outcome& o, const Expected& x) const {
    std::string problems = CheckCommon(o);
    if (!x.classified) problems += "the call is not one this step makes; ";
    std::vector<std::string> misses;
    if (x.success) {
      std::string why = CheckSuccess(o, clean_.bulletin_folder);
      if (why.empty()) return problems;
      misses.push_back("as the clean run: " + why);
    }
    if (x.headerless_rip) {
      std::map<std::string, std::string> want = clean_.bulletin_folder;
      want[kBulletinNames[1]] = headerless_.bulletin_folder.at(kBulletinNames[1]);
      std::string why = CheckSuccess(o, want);
      if (why.empty()) return problems;
      misses.push_back("as without a RIP header: " + why);
    }
    if (x.new_spelling) {
      std::map<std::string, std::string> want = clean_.bulletin_folder;
      want[kBulletinNames[2]] = kOldBulletins[2];
      want["NEWFILES.TXT"] = clean_.bulletin_folder.at(kBulletinNames[2]);
      std::string why = CheckSuccess(o, want);
      if (why.empty()) return problems;
      misses.push_back("as a new NEWFILES.TXT: " + why);
    }
    for (const Report& r : x.reports) {
      std::string why = CheckReport(o, r);
      if (why.empty()) return problems;
      misses.push_back(r.what + ": " + why);
    }
    problems += "no accepted outcome matches:";
    for (const std::string& m : misses) problems += "\n    " + m;
    return problems;
  }

  int listed() const { return listed_; }

 private:
  // The element that the scan stores next when the read at the call's
  // position fails: one after the listed records before that position.
  int ElementAt(const HostCall& call) const {
    int element = 1;
    uint64_t record = call.position / AllfilesSpec().record_length;
    for (const auto& [k, listed] : record_listed_) {
      if (static_cast<uint64_t>(k) < record && listed) ++element;
    }
    return element;
  }

  std::string CheckCommon(const Outcome& o) const {
    std::string p;
    if (o.status != 0 && o.status != 1) p += "status " + std::to_string(o.status) + "; ";
    if (!o.open_descriptors.empty()) p += "descriptors left open; ";
    if (o.board_folder != clean_.board_folder) p += "the board's files changed; ";
    if (o.drive_root != clean_.drive_root) p += "files appeared on the drive; ";
    for (const auto& [name, bytes] : o.bulletin_folder) {
      if (EndsWith(name, ".tmp")) p += "temporary file " + name + " left; ";
    }
    return p;
  }

  std::string CheckSuccess(const Outcome& o,
                           const std::map<std::string, std::string>& bulletins) const {
    if (o.status != 0) return "status " + std::to_string(o.status);
    if (o.screen != clean_.screen) return "screen differs, row 12 \"" + o.Row(12) + "\"";
    if (o.waits != clean_.waits) return "waits differ";
    if (o.bulletin_folder != bulletins) return "bulletins differ";
    return "";
  }

  std::string CheckReport(const Outcome& o, const Report& r) const {
    if (o.status != 1) return "status " + std::to_string(o.status);
    for (int i = 0; i < 4; ++i) {
      if (o.Row(20 + i) != r.rows[i]) {
        return "row " + std::to_string(20 + i) + " is \"" + o.Row(20 + i) + "\"";
      }
    }
    bool shown = o.Row(12) == Centred(kCompletion);
    if (shown != r.completion_shown) return shown ? "completion line shown" : "no completion line";
    if (o.waits != r.waits) return "waits differ";
    std::map<std::string, std::string> want;
    for (int i = 0; i < kBulletins; ++i) {
      want[kBulletinNames[i]] = i < r.completed ? Bulletin(clean_, i) : kOldBulletins[i];
    }
    if (o.bulletin_folder != want) {
      std::string which;
      for (int i = 0; i < kBulletins; ++i) {
        which += std::string(" ") + kBulletinNames[i] +
                 (Bulletin(o, i) == kOldBulletins[i]      ? "=old"
                  : Bulletin(o, i) == Bulletin(clean_, i) ? "=new"
                                                          : "=other");
      }
      return "bulletins not as expected (" + std::to_string(r.completed) + " complete):" + which;
    }
    return "";
  }

  Outcome clean_;
  Outcome headerless_;
  std::vector<Place> places_;
  std::map<int, bool> record_listed_;
  int listed_ = 0;
};

TEST(FaultSweep, CleanRunMakesEveryKindOfCall) {
  FaultSweep sweep;
  const Outcome& clean = sweep.clean();
  ASSERT_EQ(clean.status, 0) << clean.screen;
  EXPECT_EQ(clean.Row(12), Centred(kCompletion));
  for (int i = 0; i < kBulletins; ++i) {
    EXPECT_NE(sweep.Bulletin(clean, i), kOldBulletins[i]) << kBulletinNames[i];
  }
  EXPECT_EQ(sweep.Bulletin(clean, 1).rfind(kRipHeader, 0), 0u) << "RIP header first";
  EXPECT_NE(sweep.Bulletin(sweep.headerless(), 1), sweep.Bulletin(clean, 1));
  EXPECT_EQ(clean.bulletin_folder.size(), 3u);
  EXPECT_EQ(sweep.listed(), 12);
  EXPECT_NE(sweep.Bulletin(clean, 2).find("EPSILON.ZIP"), std::string::npos);
  EXPECT_EQ(sweep.Bulletin(clean, 2).find("HIDDEN.ZIP"), std::string::npos);

  std::set<HostCallKind> kinds;
  std::set<Phase> phases;
  for (size_t i = 0; i < clean.calls.size(); ++i) {
    kinds.insert(clean.calls[i].kind);
    phases.insert(sweep.places()[i].phase);
  }
  for (HostCallKind kind :
       {HostCallKind::kOpen, HostCallKind::kRead, HostCallKind::kWrite, HostCallKind::kRename,
        HostCallKind::kClose, HostCallKind::kDirectorySearch}) {
    EXPECT_TRUE(kinds.count(kind)) << HostCallKindName(kind);
  }
  EXPECT_EQ(phases.size(), 8u) << "every step of the run makes host calls";
  if (getenv("SHOW_CALLS")) {
    for (size_t i = 0; i < clean.calls.size(); ++i) {
      std::cout << PhaseName(sweep.places()[i].phase) << " " << sweep.places()[i].bulletin << ": "
                << DescribeCall(clean.calls[i]) << "\n";
    }
  }
}

// One faulted run, in a child process so that a crash or a hang is one
// failed case rather than the end of the sweep. What the child found comes
// back through a pipe: its run's exit status, then the problems.
struct ChildResult {
  int run_status = -1;
  std::string problems;
};

constexpr int64_t kRunDeadlineMs = 30000;

ChildResult RunChecked(const FaultSweep& sweep, int64_t n, const HostCall& call, const Place& place,
                       const ErrnoCase& e) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Outcome o = RunBoard(n, e.err);
    std::string problems;
    const HostCall* faulted = nullptr;
    for (const HostCall& c : o.calls) {
      if (c.faulted) faulted = &c;
    }
    if (faulted == nullptr) {
      problems = "the run did not reach the call";
    } else if (faulted->function != call.function) {
      problems = "the run went another way: " + DescribeCall(*faulted);
    } else {
      problems = sweep.Check(o, sweep.Expect(call, place, e));
    }
    if (!problems.empty()) {
      problems += "\n  screen rows 12, 20-23:\n    " + o.Row(12) + "\n    " + o.Row(20) + "\n    " +
                  o.Row(21) + "\n    " + o.Row(22) + "\n    " + o.Row(23);
    }
    std::string message = std::to_string(o.status) + "\n" + problems;
    ssize_t ignored = write(fds[1], message.data(), message.size());
    (void)ignored;
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {-1, "fork failed"};
  }
  std::string message;
  char buffer[4096];
  int64_t waited = 0;
  bool hung = false;
  for (;;) {
    struct pollfd pfd = {fds[0], POLLIN, 0};
    int ready = poll(&pfd, 1, 100);
    if (ready > 0) {
      ssize_t got = read(fds[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      message.append(buffer, static_cast<size_t>(got));
    } else if ((waited += 100) >= kRunDeadlineMs) {
      hung = true;
      kill(pid, SIGKILL);
      break;
    }
  }
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildResult result;
  if (hung) {
    result.problems = "the run did not end within 30 s";
  } else if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    result.problems =
        WIFSIGNALED(wstatus)
            ? "the run crashed with signal " + std::to_string(WTERMSIG(wstatus))
            : "the run's process ended with status " + std::to_string(WEXITSTATUS(wstatus)) +
                  " before it could tell (a sanitizer's error report; see the output)";
  } else {
    size_t line_end = message.find('\n');
    result.run_status = std::stoi(message.substr(0, line_end));
    result.problems = message.substr(line_end + 1);
  }
  return result;
}

TEST(FaultSweep, EveryCallFailingInTurn) {
  FaultSweep sweep;
  const Outcome& clean = sweep.clean();
  ASSERT_EQ(clean.status, 0) << clean.screen;
  const int64_t m = static_cast<int64_t>(clean.calls.size());
  ASSERT_GT(m, 0);

  int runs = 0, successes = 0, reports = 0, failed = 0;
  for (int64_t n = 1; n <= m; ++n) {
    const HostCall& call = clean.calls[n - 1];
    const Place& place = sweep.places()[n - 1];
    for (const ErrnoCase& e : kErrnoCases) {
      ChildResult r = RunChecked(sweep, n, call, place, e);
      ++runs;
      if (r.run_status == 0) ++successes;
      if (r.run_status == 1) ++reports;
      if (r.problems.empty()) continue;
      ++failed;
      ADD_FAILURE() << DescribeCall(call) << " failing with " << e.name << " in step \""
                    << PhaseName(place.phase)
                    << (place.phase == Phase::kBulletin ? " " + std::to_string(place.bulletin) : "")
                    << "\": " << r.problems;
    }
  }
  ::testing::Test::RecordProperty("host_calls", static_cast<int>(m));
  ::testing::Test::RecordProperty("faulted_runs", runs);
  std::cout << "fault sweep: " << m << " host calls, " << runs << " faulted runs: " << successes
            << " ended as the clean run (or harmlessly), " << reports << " in their report, "
            << failed << " wrong\n";
}

}  // namespace
}  // namespace freshet
