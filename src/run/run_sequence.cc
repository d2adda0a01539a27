#include "run/run_sequence.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "bbs/bbs_configuration.h"
#include "bbs/day_number.h"
#include "bbs/file_database.h"
#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/number_text.h"
#include "common/printable.h"
#include "console/fatal_report.h"
#include "console/screen_plan.h"
#include "listing/listing_writer.h"
#include "platform/signal_name.h"
#include "platform/walk_rules.h"
#include "run/board_account.h"
#include "run/command_line.h"
#include "run/configuration.h"
#include "run/messages.h"
#include "run/output_files.h"
#include "run/prepare_record_store.h"
#include "run/program.h"
#include "run/run_outcome.h"

namespace freshet {
namespace {

// How many times FindOnPath is called before the name counts as not found.
constexpr int kPathSearchTries = 21;
// Compared with the number DosVersion returns; from this value on the board's share mode becomes
// kShareDenyNone.
constexpr int16_t kSharingVersion = 300;

const char kDefaultConfigName[] = "FRESHET.CFG";
const char kConfigOption[] = "/CFG=";
// Searched as one text by HasRefusedExtension, so each entry keeps its dot and its capitals.
const char kRefusedExtensions[] = ".EXE .COM .OVR .OBJ .OVL .BAT .SYS .DAT";
const char kScanStep[] = "ERROR -- first pass: ALLFILES.DAT";
const char kOutputNote[] = "Error writing output file - check FRESHET.CFG";

Banner TheBanner() {
  Banner banner;
  banner.title = std::string(" FRESHET version ") + FRESHET_VERSION + '\xE1' + " for Wildcat! 4.x ";
  banner.credit1 = "New-uploads bulletins for the board's callers";
  banner.credit2 = "Reads the file database, writes the bulletins, ends by itself";
  return banner;
}

void CentreAt(Program& p, int row, int colour, const std::string& text) {
  p.screen.Locate(row);
  p.screen.SetColours(colour, kBackground);
  std::string message_text = text;
  p.screen.CentreMessage(message_text);
}

// given is the name as the command line gives it: a full name is looked for
// only where it leads.
Status NotFoundReport(Program& p, const std::string& name, const std::string& given) {
  const std::string where =
      HasDriveAndRoot(given) ? WhereFullNameLooked(p.machine, name) : WhereLooked(p.machine);
  return Status::Fatal(FailureNumber::kNone,
                       {"cannot find", "configuration file", name, "", HostError(), where})
      .InStep(name + " -- not found.  See documentation.");
}

Status RefuseConfigurationName(Program& p, const std::string& name) {
  p.screen.ClearTextArea();
  p.screen.Locate(kRefusalRow, kRefusalColumn);
  p.screen.SetColours(kFixedLines, kBackground);
  p.screen.Print(name + " - not a valid configuration file.");
  p.screen.NewLine();
  return Status::Unreported(Problem::Found(
      "configuration file", Echo(name) + ": no configuration file has this extension"));
}

// The current directory service; its result code ends the run when the
// directory text is needed.
Status CurrentDrive(Program& p, std::string* directory, bool directory_needed, int16_t* drive) {
  int16_t operation = kDirGetCurrent;
  *drive = 0;
  // The service gets a buffer already at its full length, filled with blanks; callers cut the
  // result at its NUL.
  std::string buffer(kDirectoryBufferLength, ' ');
  int16_t result_code = 0;
  p.dos.DirectoryOp(operation, *drive, buffer, result_code);
  *directory = buffer;
  // Any code other than 0 ends the run here, not only one above 0.
  if (result_code != 0 && directory_needed) {
    // Without directory_needed a failing code is passed over, because that caller wants only the
    // drive.
    return Status::ResultCode(
        result_code,
        Problem::Found("current directory", "the working directory is under no mapped drive"));
  }
  return Status::Ok();
}

Status LocateConfigurationFile(Program& p, std::string name) {
  RunState& s = p.state;
  const std::string given = name;
  if (!p.machine.drive_map_problem().empty()) {
    return Status::Fatal(FailureNumber::kNone,
                         Problem::Found("FRESHET_DRIVES", p.machine.drive_map_detail()))
        .InStep(p.machine.drive_map_problem());
  }
  // A name with a drive and a root is a full name already.
  if (!HasDriveAndRoot(name)) {
    std::string pattern = name + '\0';
    int16_t count = 0;
    p.dos.CountMatches(pattern, count);
    std::string directory;
    int16_t drive = 0;
    if (count == 1) {
      Status status = CurrentDrive(p, &directory, true, &drive);
      if (!status.ok()) return status;
    } else {
      std::string buffer(kDirectoryBufferLength, ' ');
      int16_t attribute = 0;
      for (int tries = 1;; ++tries) {
        pattern = name + '\0';
        int16_t result_code = 0;
        p.dos.FindOnPath(pattern, attribute, buffer, result_code);
        if (result_code == 0) break;
        if (tries == kPathSearchTries) return NotFoundReport(p, s.config_file_name, name);
      }
      directory = buffer;
      std::string found = TrimTrailingBlanks(UpToNul(directory));
      if (found.empty()) {
        // Found in the current directory.
        Status status = CurrentDrive(p, &directory, true, &drive);
        if (!status.ok()) return status;
      } else if (!HasDriveAndRoot(ToUpper(found))) {
        std::string ignored;
        Status status = CurrentDrive(p, &ignored, false, &drive);
        if (!status.ok()) return status;
      }
    }
    name = DirectoryPrefix(directory, drive & 0xFF, true) + name;
  }
  s.config_file_name = name;
  std::string pattern = name + '\0';
  int16_t count = 0;
  p.dos.CountMatches(pattern, count);
  if (count < 1) return NotFoundReport(p, name, given);
  return Status::Ok();
}

void StartScreen(Program& p) {
  p.screen.DrawFrame(TheBanner());
  // NumberText brings its own blank before the number, hence none after "up to": 12429 shows as
  // "up to 12429 files."
  CentreAt(p, kCapacityRow, kFixedLines,
           "System memory allows processing up to" + NumberText(p.state.uploads.store_capacity) +
               " files.");
  CentreAt(p, kAdviceRow, kFixedLines, "Remove memory resident software if more files are needed.");
}

// A bulletin's line, cut at the frame: a long name would break it.
std::string ShownOnTheLine(const std::string& text) {
  return text.substr(0, kOutputWidth);
}

// The start: the record store, the screen, the configuration file's name
// and where it is. No failure is expected here that these do not test for
// themselves: memory running out shows what it was.
Status StartUp(Program& p, const std::string& command_line) {
  try {
    RunState& s = p.state;
    Status status = PrepareRecordStore(p.host.environment.GetEnv("FRESHET_HEAP"), p.screen,
                                       p.memory, p.store, s.uploads);
    if (!status.ok()) return status;
    StartScreen(p);
    if (p.machine.drive_map_problem().empty()) {
      const std::vector<std::string> missing = p.machine.MissingDriveFolders();
      for (const std::string& folder : missing) p.Warn(folder);
      if (missing.empty() && !p.machine.working_directory_mapped()) {
        p.Warn("the working directory " + p.machine.working_directory() +
               " lies under no folder of FRESHET_DRIVES, so there is no current DOS directory");
      }
    }
    std::string name = ConfigurationFileName(command_line);
    s.config_file_name = name;
    if (HasRefusedExtension(name)) return RefuseConfigurationName(p, name);
    return LocateConfigurationFile(p, name);
  } catch (const std::exception& e) {
    Status fault = InternalFault(e);
    return fault.InStep(fault.problem().reason);
  }
}

// The configuration file, then the DOS version that decides how the board's
// files are shared. Every failure here is the bad-format report, memory
// running out too. The settings are the run's once the whole file is
// accepted.
Status ReadSettings(Program& p) {
  try {
    RunState& s = p.state;
    CivilDate date = p.host.clock.Today();
    int32_t today = DayNumberOfDate(date.year, date.month, date.day);
    std::vector<std::string> warnings;
    Settings settings;
    Status status =
        ReadConfiguration(p.machine, p.screen, s.config_file_name, today, settings, &warnings);
    for (const std::string& warning : warnings) p.Warn(warning);
    if (!status.ok()) return status;
    s.settings = std::move(settings);
    int16_t version = 0;
    p.dos.DosVersion(version);
    if (version >= kSharingVersion) s.board.share_mode = kShareDenyNone;
    return Status::Ok();
  } catch (const std::exception& e) {
    return Status::Fatal(FailureNumber::kNone, InternalFault(e).problem()).InStep(kBadFormatNote);
  }
}

// A step after the configuration, and the context line that the fatal
// report shows for its failures (one that names its own keeps it). Nothing
// in a step throws but memory running out: a fault inside the program, on
// that same context line.
template <typename Step>
Status InStep(const std::string& context, Step step) {
  Status status = Status::Ok();
  try {
    status = step();
  } catch (const std::exception& e) {
    status = InternalFault(e);
  }
  return status.InStep(context);
}

// The scan of the file database into the store, with its rows.
Status ScanUploads(Program& p) {
  RunState& s = p.state;
  CentreAt(p, kConfigurationRow, kStepDone, "Reading Configuration File");
  CentreAt(p, kFileDataRow, kStepInProgress, "Reading File Data");
  Status status = ScanFileDatabase(p.dos, p.store, s.settings, s.board, s.uploads,
                                   p.web.wanted() ? &s.uploads.facts : nullptr);
  if (!status.ok()) return status;
  CentreAt(p, kFileDataRow, kStepDone, "Reading File Data");
  p.screen.SetColours(kFixedLines, kBackground);
  p.screen.DrawSeparator(kOutputSeparatorRow);
  return Status::Ok();
}

Status SortUploads(Program& p) {
  RunState& s = p.state;
  // Sorts elements 1 to stored on the 12 characters from position 1. A failure carries the element
  // after the last one: with 5 uploads stored, element 6.
  int32_t last = s.uploads.stored;
  int16_t store = kUploadStore, order = 0, key_start = 1, key_length = 12, result_code = 0;
  p.store.StoreSort(last, store, order, key_start, key_length, result_code);
  return CheckStoreResult(result_code, "cannot sort the uploads in the record store")
      .AtElement(s.uploads.stored + 1);
}

// Every output found on the host before a byte is written: two OUTFILE=
// lines that name one file are written once, and a page or feed that is
// one file with another output, or with a file the run reads, is refused.
Status FindOutputs(Program& p) {
  RunState& s = p.state;
  // The RIP header is a file the run reads, whatever the bulletins' names.
  p.machine.NoteFileRead(s.rip_header_name);
  std::vector<std::string> warnings;
  Status status = FindOutputFiles(p.machine, s.settings.output_specs, s.settings.shown_as,
                                  {p.web.html(), p.web.atom()}, &p.outputs, &warnings);
  for (const std::string& warning : warnings) p.Warn(warning);
  return status;
}

// In a check: the bulletin of line `failed` cannot be written, and the run
// stops there, before the bulletins after it.
void CheckedStop(Program& p, size_t failed, const Problem& problem) {
  const std::vector<OutputSpec>& specs = p.state.settings.output_specs;
  const std::vector<std::string>& paths = p.outputs.host_paths;
  auto host_path = [&](size_t i) { return i < paths.size() ? paths[i] : std::string(); };
  CheckedOutput stop{
      CheckedOutput::Verdict::kFails, {specs[failed].name, host_path(failed)}, problem};
  if (stop.file.host_path.empty()) stop.file.host_path = problem.host_path;
  p.checked.push_back(std::move(stop));
  for (size_t i = failed + 1; i < specs.size(); ++i) {
    if (p.outputs.WrittenBefore(i)) continue;
    p.checked.push_back({CheckedOutput::Verdict::kNotReached, {specs[i].name, host_path(i)}, {}});
  }
}

Status OutputPhase(Program& p) {
  RunState& s = p.state;
  std::vector<EntryLayout> layout;
  const ListingSource source{
      p.dos,  p.store, s.board.board_name, s.settings.cutoff_date_text, s.rip_header_name,
      layout, p.check};
  const std::vector<OutputSpec>& specs = s.settings.output_specs;
  int row = kOutputSeparatorRow;
  std::vector<HostFolder> folders;
  PageBuffer page;
  for (size_t i = 0; i < specs.size(); ++i) {
    const OutputSpec& spec = specs[i];
    ++row;
    const std::string& name = spec.name;
    p.screen.Locate(row, kOutputColumn);
    p.screen.SetColours(kStepInProgress, kBackground);
    p.screen.Print(ShownOnTheLine("Writing: " + name));
    p.screen.NewLine();
    // A line whose file an earlier line wrote has its row all the same, as
    // every OUTFILE= line always has; its file is not written again.
    if (!p.outputs.WrittenBefore(i)) {
      WrittenFile written;
      Status status = WriteOutputFile(source, spec, s.uploads.stored,
                                      s.uploads.longest_entry_length, page, &folders, &written);
      if (!status.ok()) {
        if (p.check) CheckedStop(p, i, status.problem());
        // The bulletins written before stay the new ones, durably where the
        // disk lets them.
        Status ignored = SyncBulletinFolders(p.host.files, folders);
        (void)ignored;
        return status;
      }
      const int64_t listed = std::count_if(layout.begin(), layout.end(),
                                           [](const EntryLayout& e) { return e.listed; });
      p.written.push_back({name, written.host_path, written.replaced, written.bytes, listed});
      if (p.check) p.checked.push_back({CheckedOutput::Verdict::kWritten, p.written.back(), {}});
      if (!written.rip_header_missing.empty()) {
        p.Warn(name + " (" + written.host_path +
               ") has no RIP header: " + written.rip_header_missing);
      }
      if (!written.kept.owner_kept || !written.kept.group_kept) {
        p.Warn(AttributesNotKept(name, written.host_path, written.kept));
      }
    }
    p.screen.Locate(row, kOutputColumn);
    p.screen.SetColours(kStepDone, kBackground);
    p.screen.Print(ShownOnTheLine(std::string(kWritingPrefixLength, ' ') + name));
    p.screen.NewLine();
  }
  // The renames durable: each bulletin folder synced once, after them all.
  return SyncBulletinFolders(p.host.files, folders);
}

void ClosingScreen(Program& p) {
  p.screen.SetColours(kFixedLines, kBackground);
  p.screen.BlankFrameLine(kOutputSeparatorRow);
  p.screen.ClearRows(kFirstClearedRow, kLastClearedRow);
  bool several = p.state.settings.output_specs.size() > 1;
  CentreAt(p, kCompletionRow, kStepInProgress,
           std::string("Output file") + (several ? "s are" : " is") + " complete.");
}

Status CloseDataFile(Program& p) {
  BoardFiles& board = p.state.board;
  // Handle 0 means that no file is open. It is set back to 0 only after a successful close, so
  // after a failed one ExitProgram tries again.
  if (board.data_file_handle == 0) return Status::Ok();
  int16_t operation = 0, access = 0, attribute = 0;
  std::string no_name;
  int16_t result_code = 0;
  p.dos.OpenClose(operation, no_name, access, attribute, board.data_file_handle, result_code);
  Status status = p.dos.Check(result_code, "cannot close", "ALLFILES.DAT");
  if (!status.ok()) return status.AtElement(p.state.uploads.stored + 1);
  board.data_file_handle = 0;
  return Status::Ok();
}

// The sort, the bulletins, the closing screen.
Status WriteBulletins(Program& p) {
  Status status = SortUploads(p);
  if (!status.ok()) return status;
  p.web.set_sorted(p.web.wanted() ? p.store.last_sort_order() : std::vector<uint16_t>());
  status = OutputPhase(p);
  if (!status.ok()) return status;
  ClosingScreen(p);
  return CloseDataFile(p);
}

// Every step in order; the first that fails ends the run with its status.
Status TheRun(Program& p, const std::string& command_line) {
  Status status = StartUp(p, command_line);
  if (!status.ok()) return status;
  status = ReadSettings(p);
  if (!status.ok()) return status;
  status = InStep(kMakewildStepNote, [&] { return ReadBbsConfig(p.dos, p.state.board); });
  if (!status.ok()) return status;
  status = InStep("", [&] { return OpenFileDatabase(p.dos, p.state.board); });
  if (!status.ok()) return status;
  status = InStep(kOutputNote, [&] { return FindOutputs(p); });
  if (!status.ok()) return status;
  status = InStep(kScanStep, [&] { return ScanUploads(p); });
  if (!status.ok()) return status;
  return InStep(kOutputNote, [&] { return WriteBulletins(p); });
}

// The one way the program ends: releases the store, closes the board's data
// file, puts the cursor on the bottom row. Every text file was closed by the
// step that opened it.
void ExitProgram(Program& p) {
  RunState& s = p.state;
  // Asks whether creation was attempted, not whether it succeeded, so a half-made store is
  // released too. The code is dropped, as the run is ending anyway.
  if (s.uploads.store_creation_attempted) {
    int16_t store = kUploadStore, code = 0;
    p.store.StoreRelease(store, code);
  }
  // Still open when a step failed before CloseDataFile, or when that close failed.
  if (s.board.data_file_handle != 0) {
    int16_t dos_error = 0;
    p.dos.CloseHandle(s.board.data_file_handle, dos_error);
    s.board.data_file_handle = 0;
  }
  int rows = p.screen.ScreenRows();
  // The text area is widened to the whole screen first, so that the bottom row lies inside it.
  p.screen.SetTextArea(1, rows);
  p.screen.Locate(rows, kExitColumn);
  p.screen.SetColoursDirect(kPlainForeground, kPlainBackground);
  // The closing line end is written when the screen is finished.
}

// In a check: what it found of the page and the feed, from what their
// writing gave (each file is named by its host path).
void CheckedWebFiles(Program& p, const RunOptions& options, const std::vector<Problem>& failures) {
  for (const std::string* path : {&options.html, &options.atom}) {
    if (path->empty()) continue;
    auto written = std::find_if(p.written.begin(), p.written.end(),
                                [&](const WrittenBulletin& w) { return w.host_path == *path; });
    if (written != p.written.end()) {
      p.checked.push_back({CheckedOutput::Verdict::kWritten, *written, {}});
      continue;
    }
    auto failed = std::find_if(failures.begin(), failures.end(),
                               [&](const Problem& f) { return f.host_path == *path; });
    if (failed != failures.end()) {
      p.checked.push_back(
          {CheckedOutput::Verdict::kFails, {failed->what, failed->host_path}, *failed});
    }
  }
}

// The page and the feed, after the bulletins whether they could be written
// or not, from the same uploads. They have no report: the screen shows how
// the bulletins' run ended. After a signal every file call fails with EINTR
// (so that the run ends along its normal path): such a failure is the
// signal's, which its own line says.
void WriteWebFiles(Program& p, const RunOptions& options, RunOutcome* outcome) {
  std::vector<Problem> failures;
  try {
    const WebListingHead head =
        p.web.Head(p.state.board.board_name, p.state.settings.cutoff_date_text, p.host.clock.Now());
    const WebEntries entries = p.web.List(p.store, p.state.uploads);
    std::vector<std::string> warnings;
    p.web.Write(p.host.files, p.machine, head, entries, options.check, &p.written, &failures,
                &warnings);
    for (const std::string& warning : warnings) p.Warn(warning);
  } catch (const std::exception& e) {
    failures.push_back(InternalFault(e).problem());
  }
  for (const Problem& problem : failures) {
    if (p.host.signals.PendingSignal() != 0 && problem.host_error == HostError::FromErrno(EINTR))
      continue;
    outcome->Add(Status::Unreported(problem));
  }
  if (options.check) CheckedWebFiles(p, options, failures);
}

// What a failed run left as it was: the bulletins not written (a failure
// before the configuration was read knows of none), the page and the feed.
void NoteLeft(Program& p, const RunOptions& options) {
  const std::vector<OutputSpec>& specs = p.state.settings.output_specs;
  // The bulletins are written in their order, each file once: the first
  // that was not is where the run stopped.
  size_t written = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (p.outputs.WrittenBefore(i)) continue;
    const bool done = written < p.written.size() && p.written[written].dos_name == specs[i].name;
    if (done) {
      ++written;
    } else {
      p.left.push_back(Echo(specs[i].name));
    }
  }
  for (const std::string* web : {&options.html, &options.atom}) {
    if (web->empty()) continue;
    const bool done = std::any_of(p.written.begin(), p.written.end(),
                                  [&](const WrittenBulletin& w) { return w.host_path == *web; });
    if (!done) p.left.push_back(Echo(*web, kLongestHostPath));
  }
}

// The whole pass as the account the run took: the bulletins' run and its
// screen, the page and the feed, a check's report; every failure into the
// outcome.
RunOutcome RunProgram(Program& p, const std::string& command_line, const RunOptions& options,
                      const AccountOutcome& account) {
  const Host& host = p.host;
  auto signalled = [&host] { return host.signals.PendingSignal() != 0; };
  RunOutcome outcome;
  for (const std::string& warning : account.warnings) {
    p.errors.Write(Priority::kWarning, WarningLine(warning));
  }
  if (options.verbose && !account.note.empty()) {
    p.errors.Write(Priority::kInfo, MessageLine(account.note));
  }
  p.failure_context.running_as = account.switched_to;
  p.machine.set_reads_beneath(account.more_rights_than_owner);
  p.started = true;
  p.screen.Begin();
  Status status = TheRun(p, command_line);
  // A signal ends the run along its normal path, with no report: the screen
  // stays as the run left it, and the failure it caused is the signal's.
  if (signalled()) status = Status::Ok();
  const bool bulletins_written = status.ok() && !signalled();
  outcome.Add(std::move(status));
  if (!signalled() && p.web.ready()) WriteWebFiles(p, options, &outcome);
  if (!bulletins_written || !outcome.ok() || signalled()) NoteLeft(p, options);
  // One that comes while a report waits cuts the wait short.
  if (!signalled()) ShowReport(p.screen, outcome.report());
  ExitProgram(p);
  HostError shown = p.screen.Finish();
  if (bulletins_written && !signalled()) {
    const std::string left_out = LeftOutWarning(p.state.uploads, kLargestUsefulFarHeap);
    if (!left_out.empty()) p.Warn(left_out);
    const std::string unread = UnreadPastReachWarning(p.state.uploads);
    if (!unread.empty()) p.Warn(unread);
  }
  if (options.check) {
    HostError reported = host.terminal.WriteOutput(
        CheckReport(p.checked, p.warnings, outcome.ok(), p.failure_context));
    if (shown.ok()) shown = reported;
  }
  if (const int signal = host.signals.PendingSignal()) {
    outcome.Add(Status::Unreported(Interrupted(SignalName(signal))));
  }
  if (!shown.ok()) outcome.Add(Status::Unreported(ScreenNotWritten(shown)));
  return outcome;
}

}  // namespace

// Works on capitals, so /cfg= counts as well. Everything after the option is the name, further
// options included: "/CFG=A.CFG /Q" gives "A.CFG /Q".
std::string ConfigurationFileName(const std::string& command_line) {
  std::string text = ToUpper(TrimBlanks(command_line));
  size_t at = text.find(kConfigOption);
  const size_t option_length = sizeof(kConfigOption) - 1;
  // At least two characters must follow the option: "/CFG=X" has 6 where 7 are needed and gives
  // the default, while "/CFG=XY" gives XY.
  if (at != std::string::npos && text.size() >= at + option_length + 2) {
    return TrimBlanks(text.substr(at + option_length));
  }
  return kDefaultConfigName;
}

// Expects capitals, as ConfigurationFileName returns them. The extension runs from the first dot,
// so A.B.DAT is looked up as .B.DAT and passes. Fewer than three characters after the dot are let
// through first, since .DA would otherwise be found inside .DAT.
bool HasRefusedExtension(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || name.size() - dot - 1 < 3) return false;
  return std::string(kRefusedExtensions).find(name.substr(dot)) != std::string::npos;
}

int RunFreshet(const Host& host, const std::string& command_line, const RunOptions& options) {
  const int64_t started = host.clock.NowMilliseconds();
  // Who the run is, before its machine looks at any drive's folder.
  AccountOutcome account =
      TakeRunAccount(host.accounts, host.files, host.environment, options.user);
  if (!account.refusal.ok()) {
    // The run does not start: nothing is read, no screen.
    StandardError errors(host.errors, host.environment);
    for (const std::string& warning : account.warnings) {
      errors.Write(Priority::kWarning, WarningLine(warning));
    }
    RunOutcome outcome;
    outcome.Add(std::move(account.refusal));
    for (const Status& failure : outcome.failures()) {
      errors.Write(Priority::kFailure, FailureLine(failure.problem()));
    }
    return outcome.exit_status();
  }
  // A run that stays root follows no link of another account's.
  TrustedLinksOnly root_links;
  Program program(host, !options.quiet, options.check,
                  WebOutput(options.html, options.atom, options.feed_url, options.page_url),
                  account.stays_root ? &root_links : nullptr);
  program.failure_context.drives_unset = program.machine.drives_unset();
  const RunOutcome outcome = RunProgram(program, command_line, options, account);
  for (const Status& failure : outcome.failures()) {
    program.errors.Write(Priority::kFailure,
                         FailureLine(failure.problem(), program.failure_context));
  }
  if (options.verbose && program.started) {
    program.errors.Write(Priority::kInfo,
                         SummaryLine(program.state.uploads, program.written, program.left,
                                     host.clock.NowMilliseconds() - started, options.check));
  }
  return outcome.exit_status();
}

}  // namespace freshet
