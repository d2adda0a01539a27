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

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "run/run_sequence.h"
#include "testing/fault_host.h"
#include "testing/process.h"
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

// A folder on a name's way that is not there: DOS's path not found, and its
// failure number.
constexpr int kPathNotFound = 3;
constexpr int kPathNotFoundFailure = 76;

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

// The bulletins are named through C:\NEWS, a symlink to the drive's BBS
// folder, so that the walk reads a link on their way.
void SetUpBoard(TestBoard& board, bool with_rip_header) {
  board.WriteConfig({"OUTFILE=C:\\NEWS\\DISP\\NEWFILES.BBS /CLS /PAUSE",
                     "OUTFILE=C:\\NEWS\\DISP\\NEWFILES.RIP", "OUTFILE=C:\\NEWS\\DISP\\NEWFILES.TXT",
                     "EXCLUDE=3", "DAYSOLD=14"});
  board.MakeSymlink("BBS", "c/NEWS");
  if (with_rip_header) board.Write("c/WILDCAT/FRESHET.RIP", kRipHeader);
  std::vector<FileRecordSpec> records;
  for (const Upload& u : Uploads()) records.push_back(u.record);
  board.WriteAllfiles(records);
  for (int i = 0; i < kBulletins; ++i) {
    board.Write(std::string("c/BBS/DISP/") + kBulletinNames[i], kOldBulletins[i]);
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
  std::string root;  // the board's folder
  std::string errors;

  std::string Row(int row) const { return DumpRow(screen, row); }
};

// A host on the board's disk, as the board's own host sees it.
void SeeAsTheBoard(const TestBoard& board, TestHost* disk) {
  disk->env = board.host.env;
  disk->working_directory = board.host.working_directory;
  disk->today = board.host.today;
}

Outcome RunBoard(int64_t fail_at, int err, bool with_rip_header = true) {
  TestBoard board;
  SetUpBoard(board, with_rip_header);
  TestHost disk;
  SeeAsTheBoard(board, &disk);
  FaultHost host(disk);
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
  out.root = board.root();
  out.errors = disk.errors;
  return out;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- What each call of the clean run is, and what its failure leads to.
//
// The clean run's calls, in order, with the one outcome that a failure of
// each leads to. What a failure leads to follows from what the call is for:
//  - the walk from the root folder to drive C:'s folder (the folders above
//    the board's own, as many as the test's temporary folder has): a
//    warning that the drive's folder cannot be looked at, then the run as
//    the clean one (the drive is walked to again when a file on it is
//    first opened); a close there changes nothing;
//  - the ones that only help (the board's own temporary files, an old
//    bulletin's attributes when it is gone, a close after the file has done
//    its work): the run goes on as the clean one;
//  - a name looked for where ENOENT is what the clean run meets anyway (a
//    new bulletin, a spelling not on the disk): as the clean run for ENOENT;
//  - the current directory looked at before the path is searched: the search
//    finds the file all the same;
//  - the count of the configuration file's or MAKEWILD.DAT's full name: the
//    file is not found;
//  - reading the configuration file: the bad-format report;
//  - opening, reading or closing MAKEWILD.DAT or ALLFILES.DAT: the
//    "ECode error:" report with 256 + the DOS error (a folder on the way
//    that is not there is DOS's path not found, 3);
//  - everything a bulletin is written with: the fatal report with the
//    failure number of the errno (of the DOS error, for a name that cannot
//    be resolved: a folder on the way that is not there is failure 76, path
//    not found); the RIP header is part of its bulletin, but a failed count
//    of it only leaves it out.
// The table has to change whenever the program makes other host calls: the
// test says where the clean run first differs from it.

enum class After {
  kClean,                     // as the clean run
  kCleanWithDriveWarning,     // as the clean run, with a warning for drive C:'s folder
  kCleanUnlessMissing,        // as the clean run for ENOENT, else a write failure
  kCleanUnlessMissingViaDos,  // as the clean run for ENOENT, else the DOS error's write failure
  kHeaderlessRip,             // as the clean run, the RIP bulletin without its header
  kNotFound,                  // the configuration file's full name not found
  kNoMakewild,                // "Unable to locate MAKEWILD.DAT in the DOS path."
  kBadFormat,                 // the configuration file's bad-format report
  kResultCode,                // "ECode error: 256 + DOS error, Element: n"
  kResultCodeOnTheWay,        // the same, ENOENT being path not found (259)
  kWriteFailure,              // the fatal report with the errno's failure number
  kWriteFailureViaDos,        // the fatal report with the DOS error's failure number
  kWriteFailureOnTheWay,      // the same, ENOENT being path not found (failure 76)
  kNewSpellingOrFailure,      // for ENOENT the text bulletin under the name as configured,
                              // else the fatal report with the DOS error's failure number
};

struct CallRow {
  const char* function;
  const char* path;  // below the board's folder; a temporary file's random part as XXXXXXXX
  After outcome;
  int completed = 0;  // bulletins that have their new bytes before this call
  int element = 1;    // the element of a result code
  bool completion_shown = false;
};

constexpr int kAllListed = 13;  // one after the twelve listed uploads

// The calls on the folders above the board's own (the walk to drive C:'s
// folder, the root folder closed at the end): wherever they come, by what
// they are.
const CallRow kAboveTheBoard[] = {
    {"OpenEntry", "(above)", After::kCleanWithDriveWarning},
    {"Close", "(above)", After::kClean},
};

const CallRow kCleanRun[] = {
    // The drive's folder reached from the root folder (kAboveTheBoard),
    // drive C:'s folder last.
    {"OpenEntry", "/c", After::kCleanWithDriveWarning},
    // The configuration file: counted in the current directory (its folder
    // opened once for the run) ...
    {"OpenEntry", "/c/WILDCAT", After::kClean},
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.CFG", After::kClean},
    // ... its full name counted ...
    {"OpenEntry", "/c/WILDCAT", After::kNotFound},
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.CFG", After::kNotFound},
    {"Close", "/c/WILDCAT", After::kClean},
    // ... and read.
    {"OpenEntry", "/c/WILDCAT", After::kBadFormat},
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.CFG", After::kBadFormat},
    {"OpenForReading", "/c/WILDCAT/FRESHET.CFG", After::kBadFormat},
    {"Close", "/c/WILDCAT", After::kClean},
    {"ReadAt", "/c/WILDCAT/FRESHET.CFG", After::kBadFormat},
    {"ReadAt", "/c/WILDCAT/FRESHET.CFG", After::kBadFormat},
    {"Close", "/c/WILDCAT/FRESHET.CFG", After::kClean},
    // MAKEWILD.DAT: counted in the current directory, its full name
    // counted, opened, read, closed.
    {"GetEntryInfo", "/c/WILDCAT/MAKEWILD.DAT", After::kClean},
    {"OpenEntry", "/c/WILDCAT", After::kNoMakewild},
    {"GetEntryInfo", "/c/WILDCAT/MAKEWILD.DAT", After::kNoMakewild},
    {"Close", "/c/WILDCAT", After::kClean},
    {"OpenEntry", "/c/WILDCAT", After::kResultCodeOnTheWay},
    {"GetEntryInfo", "/c/WILDCAT/MAKEWILD.DAT", After::kResultCode},
    {"OpenForReading", "/c/WILDCAT/MAKEWILD.DAT", After::kResultCode},
    {"Close", "/c/WILDCAT", After::kClean},
    {"SeekEnd", "/c/WILDCAT/MAKEWILD.DAT", After::kResultCode},
    // A window that cannot be mapped is read instead.
    {"MapForReading", "/c/WILDCAT/MAKEWILD.DAT", After::kClean},
    {"MappingFailure", "/c/WILDCAT/MAKEWILD.DAT", After::kResultCode},
    {"Close", "/c/WILDCAT/MAKEWILD.DAT", After::kResultCode},
    // ALLFILES.DAT: opened, mapped, its header read (and the pages it was
    // read from checked), its records looked at where they lie; at the end
    // of the window its pages are checked again and the file is at its end.
    {"OpenEntry", "/c/WILDCAT", After::kResultCodeOnTheWay},
    {"GetEntryInfo", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode},
    {"OpenForReading", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode},
    {"Close", "/c/WILDCAT", After::kClean},
    {"SeekEnd", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode},
    {"MapForReading", "/c/WILDCAT/ALLFILES.DAT", After::kClean},
    {"MappingFailure", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode},
    // Before the scan, every output found on the host, to know that no two
    // are one file: the RIP header noted as a file that the run reads, then
    // each bulletin's name followed as its writing follows it. Only a look:
    // a name that cannot be followed here is passed over, and its writing
    // meets what there is then.
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.RIP", After::kClean},
    {"OpenEntry", "/c/NEWS", After::kClean},
    {"ReadLink", "/c/NEWS", After::kClean},
    {"Close", "/c/NEWS", After::kClean},
    {"OpenEntry", "/c/BBS", After::kClean},
    {"OpenEntry", "/c/BBS/DISP", After::kClean},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.BBS", After::kClean},
    {"Close", "/c/BBS", After::kClean},
    {"Close", "/c/BBS/DISP", After::kClean},
    {"OpenEntry", "/c/NEWS", After::kClean},
    {"ReadLink", "/c/NEWS", After::kClean},
    {"Close", "/c/NEWS", After::kClean},
    {"OpenEntry", "/c/BBS", After::kClean},
    {"OpenEntry", "/c/BBS/DISP", After::kClean},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.RIP", After::kClean},
    {"Close", "/c/BBS", After::kClean},
    {"Close", "/c/BBS/DISP", After::kClean},
    {"OpenEntry", "/c/NEWS", After::kClean},
    {"ReadLink", "/c/NEWS", After::kClean},
    {"Close", "/c/NEWS", After::kClean},
    {"OpenEntry", "/c/BBS", After::kClean},
    {"OpenEntry", "/c/BBS/DISP", After::kClean},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.TXT", After::kClean},
    {"ListFolder", "/c/BBS/DISP", After::kClean},
    {"GetEntryInfo", "/c/BBS/DISP/NewFiles.txt", After::kClean},
    {"Close", "/c/BBS", After::kClean},
    {"Close", "/c/BBS/DISP", After::kClean},
    // The scan.
    {"MappingFailure", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode, 0, kAllListed},
    {"SeekEnd", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode, 0, kAllListed},
    // NEWFILES.BBS: its name found (each folder on the way opened from the
    // one before, the link C:\NEWS read and followed, the last name looked
    // at), what the name is now looked at
    // in its folder, the old temporary files looked for, the temporary file
    // made, written, synced, renamed, closed.
    {"OpenEntry", "/c/NEWS", After::kWriteFailureOnTheWay},
    {"ReadLink", "/c/NEWS", After::kWriteFailureOnTheWay},
    {"Close", "/c/NEWS", After::kClean},
    {"OpenEntry", "/c/BBS", After::kWriteFailureOnTheWay},
    {"OpenEntry", "/c/BBS/DISP", After::kWriteFailureOnTheWay},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.BBS", After::kCleanUnlessMissingViaDos},
    {"Close", "/c/BBS", After::kClean},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.BBS", After::kCleanUnlessMissing},
    {"ListFolder", "/c/BBS/DISP", After::kClean},
    {"CreateTemporary", "/c/BBS/DISP/.NEWFILES.BBS.", After::kWriteFailure},
    {"CopyAttributes", "/c/BBS/DISP/NEWFILES.BBS", After::kCleanUnlessMissing},
    {"Write", "/c/BBS/DISP/.NEWFILES.BBS.XXXXXXXX.tmp", After::kWriteFailure},
    {"Sync", "/c/BBS/DISP/.NEWFILES.BBS.XXXXXXXX.tmp", After::kWriteFailure},
    {"Rename", "/c/BBS/DISP/.NEWFILES.BBS.XXXXXXXX.tmp -> NEWFILES.BBS", After::kWriteFailure},
    {"Close", "/c/BBS/DISP/.NEWFILES.BBS.XXXXXXXX.tmp", After::kClean, 1},
    // NEWFILES.RIP, with the RIP header counted, opened, read and closed.
    {"OpenEntry", "/c/NEWS", After::kWriteFailureOnTheWay, 1},
    {"ReadLink", "/c/NEWS", After::kWriteFailureOnTheWay, 1},
    {"Close", "/c/NEWS", After::kClean, 1},
    {"OpenEntry", "/c/BBS", After::kWriteFailureOnTheWay, 1},
    {"OpenEntry", "/c/BBS/DISP", After::kWriteFailureOnTheWay, 1},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.RIP", After::kCleanUnlessMissingViaDos, 1},
    {"Close", "/c/BBS", After::kClean, 1},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.RIP", After::kCleanUnlessMissing, 1},
    {"ListFolder", "/c/BBS/DISP", After::kClean, 1},
    {"CreateTemporary", "/c/BBS/DISP/.NEWFILES.RIP.", After::kWriteFailure, 1},
    {"CopyAttributes", "/c/BBS/DISP/NEWFILES.RIP", After::kCleanUnlessMissing, 1},
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.RIP", After::kHeaderlessRip, 1},
    {"GetEntryInfo", "/c/WILDCAT/FRESHET.RIP", After::kWriteFailureViaDos, 1},
    {"OpenForReading", "/c/WILDCAT/FRESHET.RIP", After::kWriteFailure, 1},
    {"ReadAt", "/c/WILDCAT/FRESHET.RIP", After::kWriteFailure, 1},
    {"ReadAt", "/c/WILDCAT/FRESHET.RIP", After::kWriteFailure, 1},
    {"Close", "/c/WILDCAT/FRESHET.RIP", After::kClean, 1},
    {"Write", "/c/BBS/DISP/.NEWFILES.RIP.XXXXXXXX.tmp", After::kWriteFailure, 1},
    {"Sync", "/c/BBS/DISP/.NEWFILES.RIP.XXXXXXXX.tmp", After::kWriteFailure, 1},
    {"Rename", "/c/BBS/DISP/.NEWFILES.RIP.XXXXXXXX.tmp -> NEWFILES.RIP", After::kWriteFailure, 1},
    {"Close", "/c/BBS/DISP/.NEWFILES.RIP.XXXXXXXX.tmp", After::kClean, 2},
    // NEWFILES.TXT, which is on the disk as NewFiles.txt: the exact
    // spelling is not there, the folder is listed, the other spelling
    // looked at.
    {"OpenEntry", "/c/NEWS", After::kWriteFailureOnTheWay, 2},
    {"ReadLink", "/c/NEWS", After::kWriteFailureOnTheWay, 2},
    {"Close", "/c/NEWS", After::kClean, 2},
    {"OpenEntry", "/c/BBS", After::kWriteFailureOnTheWay, 2},
    {"OpenEntry", "/c/BBS/DISP", After::kWriteFailureOnTheWay, 2},
    {"GetEntryInfo", "/c/BBS/DISP/NEWFILES.TXT", After::kCleanUnlessMissingViaDos, 2},
    {"ListFolder", "/c/BBS/DISP", After::kNewSpellingOrFailure, 2},
    {"GetEntryInfo", "/c/BBS/DISP/NewFiles.txt", After::kNewSpellingOrFailure, 2},
    {"Close", "/c/BBS", After::kClean, 2},
    {"GetEntryInfo", "/c/BBS/DISP/NewFiles.txt", After::kCleanUnlessMissing, 2},
    {"ListFolder", "/c/BBS/DISP", After::kClean, 2},
    {"CreateTemporary", "/c/BBS/DISP/.NewFiles.txt.", After::kWriteFailure, 2},
    {"CopyAttributes", "/c/BBS/DISP/NewFiles.txt", After::kCleanUnlessMissing, 2},
    {"Write", "/c/BBS/DISP/.NewFiles.txt.XXXXXXXX.tmp", After::kWriteFailure, 2},
    {"Sync", "/c/BBS/DISP/.NewFiles.txt.XXXXXXXX.tmp", After::kWriteFailure, 2},
    {"Rename", "/c/BBS/DISP/.NewFiles.txt.XXXXXXXX.tmp -> NewFiles.txt", After::kWriteFailure, 2},
    {"Close", "/c/BBS/DISP/.NewFiles.txt.XXXXXXXX.tmp", After::kClean, 3},
    // The bulletins' folder synced once, after the renames (each folder
    // looked at to know it once), then each bulletin's folder closed.
    {"GetEntryInfo", "/c/BBS/DISP/.", After::kClean, 3},
    {"SyncFolder", "/c/BBS/DISP", After::kWriteFailure, 3},
    {"GetEntryInfo", "/c/BBS/DISP/.", After::kClean, 3},
    {"GetEntryInfo", "/c/BBS/DISP/.", After::kClean, 3},
    {"Close", "/c/BBS/DISP", After::kClean, 3},
    {"Close", "/c/BBS/DISP", After::kClean, 3},
    {"Close", "/c/BBS/DISP", After::kClean, 3},
    // ALLFILES.DAT closed at the end, after the completion line.
    {"Close", "/c/WILDCAT/ALLFILES.DAT", After::kResultCode, 3, kAllListed, true},
    // The machine's folders closed as it goes: the working directory's,
    // then (after the root folder, above) the drive's.
    {"Close", "/c/WILDCAT", After::kClean, 3, 1, true},
    {"Close", "/c", After::kClean, 3, 1, true},
};

// Whether a call is on a folder above the board's own (or on the board's
// folder itself, which holds the drive's).
bool AboveTheBoard(const HostCall& call, const std::string& root) {
  const std::string& path = call.path;
  return !path.empty() && (path == "/" || path == root || root.rfind(path + "/", 0) == 0);
}

// A text with the board's folder as "<root>".
std::string WithoutRoot(std::string text, const std::string& root) {
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 6)) {
    text.replace(at, root.size(), "<root>");
  }
  return text;
}

// The path of a call below the board's folder, a temporary file's random
// part as XXXXXXXX.
std::string Relative(const std::string& path, const std::string& root) {
  std::string out;
  size_t at = 0;
  while (true) {
    size_t found = path.find(root, at);
    out += path.substr(at, found == std::string::npos ? std::string::npos : found - at);
    if (found == std::string::npos) break;
    at = found + root.size();
  }
  for (size_t tmp = out.find(".tmp"); tmp != std::string::npos; tmp = out.find(".tmp", tmp + 1)) {
    if (tmp >= 8) out.replace(tmp - 8, 8, "XXXXXXXX");
  }
  return out;
}

// --- What a run may end in.

struct Report {
  std::string rows[4];  // rows 20 to 23
  // None: the screen is printed at the end, so a report's wait is skipped.
  std::vector<int64_t> waits;
  bool completion_shown = false;
  int completed = 0;  // bulletins that are the new ones
  std::string what;
};

Report ExpectFatal(const std::string& context, int failure, int completed) {
  Report r;
  r.completed = completed;
  r.rows[0] = FramedRow(context);
  r.rows[1] = FramedRow("");
  if (failure >= 70) {
    const char* line = failure == 70   ? "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"
                       : failure == 71 ? "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER"
                       : failure == 72 ? "FAULTY FLOPPY DISK - PLEASE USE ANOTHER"
                                       : "";
    r.rows[2] = FramedRow(line);
    r.rows[3] = FramedRow(failure <= 72 ? kFifteenSeconds : "");

  } else {
    if (failure != 0) r.rows[1] = FramedRow(" ++ TRACEBACK: " + std::to_string(failure));
    r.rows[2] = FramedRow(kPleaseWriteDown);
    r.rows[3] = FramedRow(kFiveSeconds);
  }
  r.what = "fatal report \"" + context + "\", failure " + std::to_string(failure);
  return r;
}

Report ExpectResultCode(int code, int element, bool completion_shown, int completed) {
  Report r;
  r.completed = completed;
  r.completion_shown = completion_shown;
  r.rows[0] = FramedRow("");
  r.rows[1] = FramedRow("");
  r.rows[2] =
      FramedRow("ECode error: " + std::to_string(code) + ", Element: " + std::to_string(element));
  r.rows[3] = FramedRow("");
  r.what = "ECode error: " + std::to_string(code) + ", Element: " + std::to_string(element);
  return r;
}

// The one outcome a failed call may have.
struct Expected {
  enum class Kind { kClean, kHeaderlessRip, kNewSpelling, kReport } kind = Kind::kClean;
  Report report;
  std::string what;
  // A successful run's standard error ("<root>" for the board's folder).
  std::string warning;
};

Expected Expect(const CallRow& row, const ErrnoCase& e) {
  Expected x;
  auto report = [&x](Report r) {
    x.kind = Expected::Kind::kReport;
    x.what = r.what;
    x.report = std::move(r);
  };
  switch (row.outcome) {
    case After::kClean:
      x.what = "as the clean run";
      break;
    case After::kCleanWithDriveWarning:
      x.what = "as the clean run, with a warning that drive C:'s folder cannot be looked at";
      x.warning = "freshet: warning: drive C: is mapped to <root>/c, which cannot be looked at (" +
                  HostError::FromErrno(e.err).Reason() + ")\n";
      if (e.err == ENOENT) {
        x.warning = "freshet: warning: drive C: is mapped to <root>/c, which is not there (" +
                    HostError::FromErrno(e.err).Reason() + ")\n";
      }
      break;
    case After::kCleanUnlessMissing:
    case After::kCleanUnlessMissingViaDos:
      if (e.err == ENOENT) {
        x.what = "as the clean run";
      } else {
        const bool via_dos = row.outcome == After::kCleanUnlessMissingViaDos;
        report(ExpectFatal(kWriteNote, via_dos ? e.failure_via_dos : e.failure, row.completed));
      }
      break;
    case After::kHeaderlessRip:
      x.kind = Expected::Kind::kHeaderlessRip;
      x.what = "as the clean run, the RIP bulletin without its header";
      x.warning =
          "freshet: warning: C:\\NEWS\\DISP\\NEWFILES.RIP (<root>/c/NEWS/DISP/NEWFILES.RIP) has no "
          "RIP header: no FRESHET.RIP was found in the current directory C:\\WILDCAT "
          "(<root>/c/WILDCAT)\n";
      break;
    case After::kNotFound:
      report(ExpectFatal("C:\\WILDCAT\\FRESHET.CFG -- not found.  See documentation.", 0, 0));
      break;
    case After::kNoMakewild:
      report(ExpectFatal(kNoMakewild, 0, 0));
      break;
    case After::kBadFormat:
      report(ExpectFatal(kBadFormat, 0, 0));
      break;
    case After::kResultCode:
      report(ExpectResultCode(256 + e.dos_error, row.element, row.completion_shown, row.completed));
      break;
    case After::kResultCodeOnTheWay:
      report(ExpectResultCode(256 + (e.err == ENOENT ? kPathNotFound : e.dos_error), row.element,
                              row.completion_shown, row.completed));
      break;
    case After::kWriteFailure:
      report(ExpectFatal(kWriteNote, e.failure, row.completed));
      break;
    case After::kWriteFailureViaDos:
      report(ExpectFatal(kWriteNote, e.failure_via_dos, row.completed));
      break;
    case After::kWriteFailureOnTheWay:
      report(ExpectFatal(kWriteNote, e.err == ENOENT ? kPathNotFoundFailure : e.failure_via_dos,
                         row.completed));
      break;
    case After::kNewSpellingOrFailure:
      if (e.err == ENOENT) {
        x.kind = Expected::Kind::kNewSpelling;
        x.what = "as the clean run, the text bulletin written as NEWFILES.TXT";
      } else {
        report(ExpectFatal(kWriteNote, e.failure_via_dos, row.completed));
      }
      break;
  }
  return x;
}

class FaultSweep {
 public:
  FaultSweep() {
    clean_ = RunBoard(0, 0);
    headerless_ = RunBoard(0, 0, false);
    for (const Upload& u : Uploads()) {
      if (u.listed) ++listed_;
    }
  }

  const Outcome& clean() const { return clean_; }
  const Outcome& headerless() const { return headerless_; }
  std::string Bulletin(const Outcome& o, int i) const {
    auto it = o.bulletin_folder.find(kBulletinNames[i]);
    return it == o.bulletin_folder.end() ? "<missing>" : it->second;
  }
  int listed() const { return listed_; }

  // The row of each of the clean run's calls: those on the folders above
  // the board's by what they are, the rest in the table's order; nullptr
  // where the table does not fit.
  std::vector<const CallRow*> Rows() const {
    std::vector<const CallRow*> rows;
    size_t next = 0;
    for (const HostCall& call : clean_.calls) {
      const CallRow* row = nullptr;
      if (AboveTheBoard(call, clean_.root)) {
        for (const CallRow& above : kAboveTheBoard) {
          if (call.function == above.function) row = &above;
        }
      } else if (next < std::size(kCleanRun)) {
        row = &kCleanRun[next++];
      }
      rows.push_back(row);
    }
    if (next != std::size(kCleanRun)) rows.push_back(nullptr);
    return rows;
  }

  // Where the clean run's calls first differ from the table; "" when they
  // do not.
  std::string TableDifference() const {
    const std::vector<const CallRow*> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      const HostCall* call = i < clean_.calls.size() ? &clean_.calls[i] : nullptr;
      std::string got =
          call ? call->function + " " + Relative(call->path, clean_.root) : "(no more calls)";
      const CallRow* row = rows[i];
      std::string want = row ? std::string(row->function) + " " + row->path : "(no row)";
      const bool fits =
          row != nullptr && call != nullptr &&
          (row->path == std::string("(above)") ? call->function == row->function : want == got);
      if (!fits) {
        // The whole clean run, to write the table anew from.
        std::string all;
        for (const HostCall& c : clean_.calls) {
          all += "\n  " + c.function + " " + Relative(c.path, clean_.root);
        }
        return "call #" + std::to_string(i + 1) + " is " + got + ", the table has " + want +
               "; the clean run's calls:" + all;
      }
    }
    return "";
  }

  // What is wrong with the outcome of a faulted run; empty when nothing is.
  std::string Check(const Outcome& o, const Expected& x) const {
    std::string problems = CheckCommon(o, x.warning);
    std::string why;
    switch (x.kind) {
      case Expected::Kind::kClean:
        why = CheckSuccess(o, clean_.bulletin_folder);
        break;
      case Expected::Kind::kHeaderlessRip: {
        std::map<std::string, std::string> want = clean_.bulletin_folder;
        want[kBulletinNames[1]] = headerless_.bulletin_folder.at(kBulletinNames[1]);
        why = CheckSuccess(o, want);
        break;
      }
      case Expected::Kind::kNewSpelling: {
        std::map<std::string, std::string> want = clean_.bulletin_folder;
        want[kBulletinNames[2]] = kOldBulletins[2];
        want["NEWFILES.TXT"] = clean_.bulletin_folder.at(kBulletinNames[2]);
        why = CheckSuccess(o, want);
        break;
      }
      case Expected::Kind::kReport:
        why = CheckReport(o, x.report);
        break;
    }
    if (!why.empty()) problems += "expected " + x.what + ", but " + why;
    return problems;
  }

 private:
  std::string CheckCommon(const Outcome& o, const std::string& warning) const {
    std::string p;
    if (o.status != 0 && o.status != 1) p += "status " + std::to_string(o.status) + "; ";
    if (!o.open_descriptors.empty()) p += "descriptors left open; ";
    if (o.board_folder != clean_.board_folder) p += "the board's files changed; ";
    if (o.drive_root != clean_.drive_root) p += "files appeared on the drive; ";
    for (const auto& [name, bytes] : o.bulletin_folder) {
      if (EndsWith(name, ".tmp")) p += "temporary file " + name + " left; ";
    }
    // Every report has its line on standard error; success has none but the
    // warning it may give.
    if (o.status == 0 ? WithoutRoot(o.errors, o.root) != warning : o.errors.empty()) {
      p += "standard error is \"" + o.errors + "\"; ";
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
    bool shown = o.Row(12) == FramedRow(kCompletion);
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
  int listed_ = 0;
};

TEST(FaultSweep, CleanRunMakesEveryKindOfCall) {
  FaultSweep sweep;
  const Outcome& clean = sweep.clean();
  ASSERT_EQ(clean.status, 0) << clean.screen;
  EXPECT_EQ(clean.Row(12), FramedRow(kCompletion));
  EXPECT_EQ(clean.errors, "");
  for (int i = 0; i < kBulletins; ++i) {
    EXPECT_NE(sweep.Bulletin(clean, i), kOldBulletins[i]) << kBulletinNames[i];
  }
  EXPECT_EQ(sweep.Bulletin(clean, 1).rfind(kRipHeader, 0), 0u) << "RIP header first";
  EXPECT_NE(sweep.Bulletin(sweep.headerless(), 1), sweep.Bulletin(clean, 1));
  EXPECT_EQ(clean.bulletin_folder.size(), 3u);
  EXPECT_EQ(sweep.listed(), 12);
  EXPECT_EQ(sweep.listed() + 1, kAllListed);
  EXPECT_NE(sweep.Bulletin(clean, 2).find("EPSILON.ZIP"), std::string::npos);
  EXPECT_EQ(sweep.Bulletin(clean, 2).find("HIDDEN.ZIP"), std::string::npos);
  // The table is the clean run's calls, one for one.
  EXPECT_EQ(sweep.TableDifference(), "");

  std::set<HostCallKind> kinds;
  std::set<std::string> functions;
  for (const HostCall& call : clean.calls) {
    kinds.insert(call.kind);
    functions.insert(call.function);
  }
  // The walk's own calls too: each entry opened, a link read.
  EXPECT_TRUE(functions.count("OpenEntry"));
  EXPECT_TRUE(functions.count("ReadLink"));
  for (HostCallKind kind :
       {HostCallKind::kOpen, HostCallKind::kRead, HostCallKind::kWrite, HostCallKind::kRename,
        HostCallKind::kClose, HostCallKind::kDirectorySearch}) {
    EXPECT_TRUE(kinds.count(kind)) << HostCallKindName(kind);
  }
}

// One faulted run, in a child process so that a crash or a hang is one
// failed case rather than the end of the sweep. What the child found comes
// back through a pipe: its run's exit status, then the problems.
struct ChildResult {
  int run_status = -1;
  std::string problems;
};

constexpr int kRunDeadlineMs = 30000;

ChildResult RunChecked(const FaultSweep& sweep, int64_t n, const CallRow& row, const ErrnoCase& e) {
  ChildResult result;
  std::string message = RunIsolated(
      [&]() -> std::string {
        Outcome o = RunBoard(n, e.err);
        std::string problems;
        const HostCall* faulted = nullptr;
        for (const HostCall& c : o.calls) {
          if (c.faulted) faulted = &c;
        }
        if (faulted == nullptr) {
          problems = "the run did not reach the call";
        } else if (faulted->function != row.function) {
          problems = "the run went another way: " + DescribeCall(*faulted);
        } else {
          problems = sweep.Check(o, Expect(row, e));
        }
        if (!problems.empty()) {
          problems += "\n  screen rows 12, 20-23:\n    " + o.Row(12) + "\n    " + o.Row(20) +
                      "\n    " + o.Row(21) + "\n    " + o.Row(22) + "\n    " + o.Row(23) +
                      "\n  standard error: " + o.errors;
        }
        return std::to_string(o.status) + "\n" + problems;
      },
      kRunDeadlineMs);
  size_t line_end = message.find('\n');
  if (line_end == std::string::npos) {
    result.problems = "the run's process " + message;
    return result;
  }
  result.run_status = std::stoi(message.substr(0, line_end));
  result.problems = message.substr(line_end + 1);
  return result;
}

// The sweep is cut in kSweepParts tests that run side by side: part p fails
// the calls whose number modulo kSweepParts is p.
constexpr int kSweepParts = 4;

class EveryCallFailingInTurn : public ::testing::TestWithParam<int> {};

TEST_P(EveryCallFailingInTurn, IsHandledAsItsRowSays) {
  FaultSweep sweep;
  const Outcome& clean = sweep.clean();
  ASSERT_EQ(clean.status, 0) << clean.screen;
  ASSERT_EQ(sweep.TableDifference(), "") << "the table of calls no longer fits the clean run";
  const int64_t m = static_cast<int64_t>(clean.calls.size());
  const int part = GetParam();

  int runs = 0, successes = 0, reports = 0, failed = 0;
  for (int64_t n = 1; n <= m; ++n) {
    if (n % kSweepParts != part) continue;
    const HostCall& call = clean.calls[n - 1];
    const CallRow& row = *sweep.Rows()[n - 1];
    for (const ErrnoCase& e : kErrnoCases) {
      ChildResult r = RunChecked(sweep, n, row, e);
      ++runs;
      if (r.run_status == 0) ++successes;
      if (r.run_status == 1) ++reports;
      if (r.problems.empty()) continue;
      ++failed;
      ADD_FAILURE() << DescribeCall(call) << " failing with " << e.name << ": " << r.problems;
    }
  }
  ::testing::Test::RecordProperty("host_calls", static_cast<int>(m));
  ::testing::Test::RecordProperty("faulted_runs", runs);
  std::cout << "fault sweep, part " << part << " of the " << m << " host calls: " << runs
            << " faulted runs: " << successes << " ended as the clean run (or harmlessly), "
            << reports << " in their report, " << failed << " wrong\n";
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, EveryCallFailingInTurn, ::testing::Range(0, kSweepParts),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "CallsModulo" + std::to_string(kSweepParts) + "Are" +
                                  std::to_string(info.param);
                         });

// --- The calls that only some runs make.

// A run by root against a board of another account: each call up to the
// switch to that account (the walk that looks at the way to the drive's
// folder, through a link of root's, and the switch itself), failing in
// turn, either changes nothing or keeps the run from starting, with its one
// line and no screen; no bulletin is touched before the account is taken.
// With --user the switch is the first call of all. The board is in memory,
// where it can be another account's without root.
TEST(FaultSweep, ARootRunTakesTheBoardsAccountOrDoesNotStart) {
  auto run = [](const std::string& user, int64_t fail_at, int err, std::vector<HostCall>* calls,
                std::string* errors, std::string* screen, std::optional<Account>* became) {
    TestBoard board(TestBoard::Storage::kMemory);
    SetUpBoard(board, true);
    board.SetOwner(".", 0, 0);
    board.SetOwner("c", 5000, 5000);
    board.MakeSymlink("c", "drive");
    board.SetOwner("drive", 0, 0);
    TestHost& test = board.host;
    test.env["FRESHET_DRIVES"] = "C=" + board.root() + "/drive";
    test.identity = {0, 0, 0, 0, false, true};
    test.accounts = {{"bbs", 5000, 5000}};
    FaultHost host(test);
    host.FailCall(fail_at, err);
    RunOptions options;
    options.user = user;
    int status = RunFreshet(host, "", options);
    *calls = host.calls();
    *errors = WithoutRoot(test.errors, board.root());
    *screen = test.output;
    *became = test.became;
    for (int i = 0; i < kBulletins; ++i) {
      const std::string now = board.Read(std::string("c/BBS/DISP/") + kBulletinNames[i]);
      if (status != 0 && now != kOldBulletins[i]) *errors += " [a bulletin was changed]";
    }
    return status;
  };
  for (const std::string user : {"", "bbs"}) {
    SCOPED_TRACE("--user " + user);
    std::vector<HostCall> calls;
    std::string errors, screen;
    std::optional<Account> became;
    ASSERT_EQ(run(user, 0, 0, &calls, &errors, &screen, &became), 0) << errors;
    ASSERT_TRUE(became.has_value());
    EXPECT_EQ(became->name, "bbs");
    int64_t switch_at = 0;
    for (const HostCall& call : calls) {
      if (call.kind == HostCallKind::kIdentity) switch_at = call.number;
    }
    ASSERT_GT(switch_at, 0);
    // The way is walked only when the run chooses the account itself.
    EXPECT_EQ(switch_at == 1, !user.empty()) << switch_at;
    const std::vector<HostCall> clean = calls;
    std::set<std::string> walked;
    for (int64_t n = 1; n <= switch_at; ++n) {
      const HostCall& call = clean[n - 1];
      walked.insert(call.function);
      for (const ErrnoCase& e : kErrnoCases) {
        SCOPED_TRACE(DescribeCall(call) + " failing with " + e.name);
        const std::string reason = HostError::FromErrno(e.err).Reason();
        int status = run(user, n, e.err, &calls, &errors, &screen, &became);
        if (call.function == "Close") {
          // Only a folder on the way to the drive's, let go.
          EXPECT_EQ(status, 0) << errors;
        } else if (call.function == "OpenEntry" || call.function == "ReadLink") {
          // The walk to the board's folder: without it, no owner to take.
          EXPECT_EQ(status, 1);
          EXPECT_EQ(errors,
                    "freshet: cannot choose the account to run as: drive C:'s folder "
                    "<root>/drive cannot be looked at: " +
                        reason + "; give --user NAME\n");
          EXPECT_EQ(screen, "");
          EXPECT_FALSE(became.has_value());
        } else {
          ASSERT_EQ(call.function, "BecomeAccount");
          EXPECT_EQ(status, 1);
          EXPECT_EQ(errors, "freshet: cannot take the account bbs (user id 5000, group id 5000) " +
                                std::string(user.empty() ? "that owns the board's folder, drive C: "
                                                           "<root>/drive"
                                                         : "named by --user") +
                                ": " + reason + "\n");
          EXPECT_EQ(screen, "");
          EXPECT_FALSE(became.has_value());
        }
      }
    }
    if (user.empty()) {
      EXPECT_TRUE(walked.count("OpenEntry") && walked.count("ReadLink") && walked.count("Close"));
    }
  }
}

// A temporary file that a killed run left and that cannot be removed never
// keeps the bulletin from being written: the run is the clean one.
TEST(FaultSweep, ALeftoverThatCannotBeRemovedIsLeftAlone) {
  for (const ErrnoCase& e : kErrnoCases) {
    SCOPED_TRACE(e.name);
    TestBoard board;
    SetUpBoard(board, true);
    const char kLeftover[] = "c/BBS/DISP/.NEWFILES.BBS.Killed12.tmp";
    board.dir.Write(kLeftover, "left by a killed run");
    FaultHost counting(board.host);
    ASSERT_EQ(RunFreshet(counting, ""), 0);
    ASSERT_FALSE(board.Exists(kLeftover)) << "the clean run removes it";
    board.dir.Write(kLeftover, "left by a killed run");
    int64_t at = 0;
    for (const HostCall& call : counting.calls()) {
      if (call.kind == HostCallKind::kRemove) at = call.number;
    }
    ASSERT_GT(at, 0);
    board.host.output.clear();
    FaultHost host(board.host);
    host.FailCall(at, e.err);
    EXPECT_EQ(RunFreshet(host, ""), 0);
    EXPECT_EQ(board.Row(12), FramedRow(kCompletion));
    EXPECT_EQ(board.host.errors, "");
    EXPECT_TRUE(board.Exists(kLeftover));
  }
}

// --- The web page and the feed.

const char kOldPage[] = "old page\n";
const char kOldFeed[] = "old feed\n";

Outcome RunWebBoard(int64_t fail_at, int err) {
  TestBoard board;
  SetUpBoard(board, true);
  const std::string www = board.dir.MakeDir("www");
  board.dir.Write("www/newfiles.html", kOldPage);
  board.dir.Write("www/newfiles.xml", kOldFeed);
  TestHost disk;
  SeeAsTheBoard(board, &disk);
  FaultHost host(disk);
  host.FailCall(fail_at, err);
  RunOptions options;
  options.html = www + "/newfiles.html";
  options.atom = www + "/newfiles.xml";
  options.feed_url = "https://bbs.example.org/newfiles.xml";
  Outcome out;
  out.status = RunFreshet(host, "", options);
  out.screen = disk.output;
  out.calls = host.calls();
  out.open_descriptors = host.OpenDescriptors();
  out.bulletin_folder = Files(board.HostPath("BBS/DISP"));
  out.board_folder = Files(www);  // the web folder, here
  out.root = board.root();
  out.errors = disk.errors;
  return out;
}

// What is wrong with a run whose web call failed, against the clean run;
// empty when nothing is. The bulletins are always the new ones; each web
// file is the old one or the complete new one, and the new one unless
// standard error names it; nothing else is left in the web folder.
std::string CheckWebRun(const Outcome& o, const Outcome& clean) {
  std::string p;
  if (o.status != 0 && o.status != 1) p += "status " + std::to_string(o.status) + "; ";
  if (!o.open_descriptors.empty()) p += "descriptors left open; ";
  if (o.bulletin_folder != clean.bulletin_folder) p += "the bulletins differ; ";
  if (o.Row(12) != FramedRow(kCompletion)) p += "no completion line; ";
  if (o.status == 0 && o.errors != clean.errors) p += "standard error \"" + o.errors + "\"; ";
  if (o.status == 1) {
    std::istringstream lines(WithoutRoot(o.errors, o.root));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      if (!line.starts_with("freshet: cannot ") ||
          (line.find(" web page: ") == std::string::npos &&
           line.find(" Atom feed: ") == std::string::npos)) {
        p += "standard error line \"" + line + "\"; ";
      }
    }
    if (count == 0) p += "status 1 with nothing on standard error; ";
  }
  for (const auto& [name, bytes] : o.board_folder) {
    if (!clean.board_folder.count(name)) {
      p += "file " + name + " left; ";
      continue;
    }
    const bool is_new = bytes == clean.board_folder.at(name);
    const bool is_old = bytes == (name == "newfiles.html" ? kOldPage : kOldFeed);
    if (!is_new && !is_old) p += name + " is neither the old nor the new one; ";
    if (!is_new && o.errors.find("/www/" + name + ":") == std::string::npos) {
      p += name + " not replaced, and not said; ";
    }
  }
  if (o.board_folder.size() != clean.board_folder.size()) p += "a web file is gone; ";
  return p;
}

TEST(FaultSweep, EveryWebCallFailingInTurn) {
  const Outcome clean = RunWebBoard(0, 0);
  ASSERT_EQ(clean.status, 0) << clean.errors;
  ASSERT_EQ(clean.errors, "");
  ASSERT_NE(clean.board_folder.at("newfiles.html"), kOldPage);
  ASSERT_NE(clean.board_folder.at("newfiles.xml"), kOldFeed);
  // The calls made for the page and the feed: those in the web folder
  // before the first bulletin is made, which only look at the web files
  // (whether one is another output's file: a failure there passes over the
  // look, and the run is the clean one), and every call from the first one
  // in the web folder after the bulletins on, but for those on the board's
  // own folders (its bulletins' folder, synced once after every rename of
  // the run, and ALLFILES.DAT, closed at the end), which the sweep above
  // fails.
  auto in_web_folder = [](const HostCall& call) {
    return call.path.find("/www") != std::string::npos;
  };
  auto on_the_board = [&clean](const HostCall& call) {
    return call.path.rfind(clean.root + "/c/", 0) == 0 || call.path == clean.root + "/c";
  };
  int64_t first = 0, writing = 0, web_writing = 0;
  for (const HostCall& call : clean.calls) {
    if (first == 0 && in_web_folder(call)) first = call.number;
    if (writing == 0 && call.function == "CreateTemporary") writing = call.number;
    if (writing != 0 && web_writing == 0 && in_web_folder(call)) web_writing = call.number;
  }
  ASSERT_GT(first, 0);
  ASSERT_GT(writing, first);
  ASSERT_GT(web_writing, writing);
  const int64_t m = static_cast<int64_t>(clean.calls.size());
  // What makes a web file and gives it its place: its failure must be said.
  const std::set<std::string> kMustBeSaid = {"OpenFolder", "CreateTemporary", "Write",
                                             "Sync",       "Rename",          "SyncFolder"};
  int reports = 0, swept = 0;
  for (int64_t n = first; n <= m; ++n) {
    const bool looking = n < writing;
    if (looking ? !in_web_folder(clean.calls[n - 1])
                : n < web_writing || on_the_board(clean.calls[n - 1])) {
      continue;
    }
    ++swept;
    const bool must_be_said = !looking && kMustBeSaid.count(clean.calls[n - 1].function) > 0;
    for (const ErrnoCase& e : kErrnoCases) {
      // In a child, as above: its run's exit status, then the problems.
      const std::string message = RunIsolated(
          [&]() -> std::string {
            Outcome o = RunWebBoard(n, e.err);
            std::string p = CheckWebRun(o, clean);
            if (must_be_said && o.status != 1) p += "the failure was not said; ";
            if (looking && o.status != 0) p += "a failed look at the outputs changed the run; ";
            if (!p.empty()) p += "\n  standard error: " + o.errors;
            return std::to_string(o.status) + "\n" + p;
          },
          kRunDeadlineMs);
      const size_t line_end = message.find('\n');
      const std::string problems = line_end == std::string::npos ? "the run's process " + message
                                                                 : message.substr(line_end + 1);
      if (message.starts_with("1\n")) ++reports;
      EXPECT_EQ(problems, "") << DescribeCall(clean.calls[n - 1]) << " failing with " << e.name;
    }
  }
  std::cout << "web fault sweep: " << swept << " host calls, " << reports
            << " faulted runs said a web file failed\n";
}

}  // namespace
}  // namespace freshet
