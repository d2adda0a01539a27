#include "run/run_sequence.h"

#include <algorithm>
#include <exception>
#include <new>

#include "bbs/bbs_configuration.h"
#include "bbs/day_number.h"
#include "bbs/file_database.h"
#include "common/blanks.h"
#include "common/letter_case.h"
#include "common/number_text.h"
#include "console/fatal_report.h"
#include "console/screen_plan.h"
#include "listing/listing_writer.h"
#include "platform/signal_name.h"
#include "run/board_account.h"
#include "run/command_line.h"
#include "run/configuration.h"
#include "run/messages.h"
#include "run/prepare_record_store.h"
#include "run/program.h"

namespace freshet {
namespace {

constexpr int kPathSearchTries = 21;
constexpr int16_t kSharingVersion = 300;

const char kDefaultConfigName[] = "FRESHET.CFG";
const char kConfigOption[] = "/CFG=";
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
  p.state.notes.message_text = text;
  p.screen.CentreMessage(p.state.notes.message_text);
}

// given is the name as the command line gives it: a full name is looked for
// only where it leads.
Status NotFoundReport(Program& p, const std::string& name, const std::string& given) {
  p.state.notes.step_note = name + " -- not found.  See documentation.";
  const std::string where =
      HasDriveAndRoot(given) ? WhereFullNameLooked(p.machine, name) : WhereLooked(p.machine);
  return Status::Fatal(FailureNumber::kNone,
                       {"cannot find", "configuration file", name, "", HostError(), where});
}

Status RefuseConfigurationName(Program& p, const std::string& name) {
  p.screen.ClearTextArea();
  p.screen.Locate(kRefusalRow, kRefusalColumn);
  p.screen.SetColours(kFixedLines, kBackground);
  p.screen.Print(name + " - not a valid configuration file.");
  p.screen.NewLine();
  return Status::Shown(
      Problem::Found("configuration file", name + ": no configuration file has this extension"));
}

// The current directory service; its result code ends the run when the
// directory text is needed.
Status CurrentDrive(Program& p, std::string* directory, bool directory_needed, int16_t* drive) {
  int16_t operation = kDirGetCurrent;
  *drive = 0;
  std::string buffer(kDirectoryBufferLength, ' ');
  int16_t result_code = 0;
  p.dos.DirectoryOp(operation, *drive, buffer, result_code);
  *directory = buffer;
  // Any code other than 0 ends the run here, not only one above 0.
  if (result_code != 0 && directory_needed) {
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
    s.notes.step_note = p.machine.drive_map_problem();
    return Status::Fatal(FailureNumber::kNone,
                         Problem::Found("FRESHET_DRIVES", p.machine.drive_map_detail()));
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
  CentreAt(p, kCapacityRow, kFixedLines,
           "System memory allows processing up to" + NumberText(p.state.uploads.store_capacity) +
               " files.");
  CentreAt(p, kAdviceRow, kFixedLines, "Remove memory resident software if more files are needed.");
}

// A bulletin's line, cut at the frame: a long name would break it.
std::string ShownOnTheLine(const std::string& text) {
  return text.substr(0, kOutputWidth);
}

Status SortUploads(Program& p) {
  RunState& s = p.state;
  int32_t last = s.uploads.stored;
  int16_t store = kUploadStore, order = 0, key_start = 1, key_length = 12, result_code = 0;
  p.store.StoreSort(last, store, order, key_start, key_length, result_code);
  return CheckStoreResult(result_code, "cannot sort the uploads in the record store")
      .AtElement(s.uploads.stored + 1);
}

Status OutputPhase(Program& p) {
  RunState& s = p.state;
  std::vector<EntryLayout> layout;
  const ListingSource source{
      p.dos,  p.store, s.board.board_name, s.settings.cutoff_date_text, s.rip_header_name,
      layout, p.check};
  // The RIP header is a file the run reads, before the first bulletin is
  // written, whatever the bulletins' names.
  p.machine.NoteFileRead(s.rip_header_name);
  int row = kOutputSeparatorRow;
  std::vector<HostFolder> folders;
  PageBuffer page;
  for (const std::string& spec : s.settings.output_specs) {
    ++row;
    std::string name = OutputName(spec);
    p.screen.Locate(row, kOutputColumn);
    p.screen.SetColours(kStepInProgress, kBackground);
    p.screen.Print(ShownOnTheLine("Writing: " + name));
    p.screen.NewLine();
    WrittenFile written;
    Status status = WriteOutputFile(source, spec, s.uploads.stored, s.uploads.longest_entry_length,
                                    page, &folders, &written);
    if (!status.ok()) {
      // The bulletins written before stay the new ones, durably where the
      // disk lets them.
      Status ignored = SyncBulletinFolders(p.host.files, folders);
      (void)ignored;
      return status;
    }
    const int64_t listed =
        std::count_if(layout.begin(), layout.end(), [](const EntryLayout& e) { return e.listed; });
    p.written.push_back({name, written.host_path, written.replaced, written.bytes, listed});
    if (!written.rip_header_missing.empty()) {
      p.Warn(name + " (" + written.host_path +
             ") has no RIP header: " + written.rip_header_missing);
    }
    if (!written.kept.owner_kept || !written.kept.group_kept) {
      p.Warn(AttributesNotKept(name, written.host_path, written.kept));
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

// Every step in order; the first that fails ends the run with its status.
Status TheRun(Program& p, const std::string& command_line) {
  RunState& s = p.state;
  Status status = PrepareRecordStore(p.host.environment.GetEnv("FRESHET_HEAP"), p.screen, p.memory,
                                     p.store, s.uploads);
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
  status = LocateConfigurationFile(p, name);
  if (!status.ok()) return status;

  p.regime = FailureRegime::kConfiguration;
  CivilDate date = p.host.clock.Today();
  int32_t today = DayNumberOfDate(date.year, date.month, date.day);
  std::vector<std::string> warnings;
  status = ReadConfiguration(p.machine, p.screen, s.config_file_name, today, s.settings, s.notes,
                             &warnings);
  for (const std::string& warning : warnings) p.Warn(warning);
  if (!status.ok()) return status;
  int16_t version = 0;
  p.dos.DosVersion(version);
  if (version >= kSharingVersion) s.board.share_mode = kShareDenyNone;

  p.regime = FailureRegime::kFatal;
  status = ReadBbsConfig(p.dos, s.board, s.notes);
  if (!status.ok()) return status;
  status = OpenFileDatabase(p.dos, s.board);
  if (!status.ok()) return status;
  CentreAt(p, kConfigurationRow, kStepDone, "Reading Configuration File");
  CentreAt(p, kFileDataRow, kStepInProgress, "Reading File Data");
  s.notes.step_note = kScanStep;
  status = ScanFileDatabase(p.dos, p.store, s.settings, s.board, s.uploads,
                            p.web.wanted() ? &s.uploads.facts : nullptr);
  if (!status.ok()) return status;
  CentreAt(p, kFileDataRow, kStepDone, "Reading File Data");
  p.screen.SetColours(kFixedLines, kBackground);
  p.screen.DrawSeparator(kOutputSeparatorRow);
  s.notes.failure_note = kOutputNote;
  status = SortUploads(p);
  if (!status.ok()) return status;
  p.web.set_sorted(p.web.wanted() ? p.store.last_sort_order() : std::vector<uint16_t>());
  status = OutputPhase(p);
  if (!status.ok()) return status;
  ClosingScreen(p);
  return CloseDataFile(p);
}

// The report that a failed run ends in.
void ShowReport(Program& p, const Status& status) {
  RunState& s = p.state;
  switch (status.kind()) {
    case Status::Kind::kOk:
    case Status::Kind::kShown:
      break;
    case Status::Kind::kResultCode:
      ShowResultCodeReport(p.screen, s.notes, status.result_code(), status.element());
      break;
    case Status::Kind::kFatal:
      ShowFatalReport(p.screen, s.notes, status.failure_number());
      break;
  }
}

// The one way the program ends: releases the store, closes the board's data
// file, puts the cursor on the bottom row. Every text file was closed by the
// step that opened it.
void ExitProgram(Program& p) {
  RunState& s = p.state;
  if (s.uploads.store_creation_attempted) {
    int16_t store = kUploadStore, code = 0;
    p.store.StoreRelease(store, code);
  }
  if (s.board.data_file_handle != 0) {
    int16_t dos_error = 0;
    p.dos.CloseHandle(s.board.data_file_handle, dos_error);
    s.board.data_file_handle = 0;
  }
  int rows = p.screen.ScreenRows();
  p.screen.SetTextArea(1, rows);
  p.screen.Locate(rows, kExitColumn);
  p.screen.SetColoursDirect(kPlainForeground, kPlainBackground);
  // The closing line end is written when the screen is finished.
}

// Nothing in the run throws; memory running out is all that can. It reaches
// the report of the regime in force, as a fault inside the program.
Status UnexpectedFailure(Program& p, const std::exception& e) {
  std::string what =
      dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "Out of memory" : e.what();
  Status status = Status::Fatal(FailureNumber::kInternal, Problem::Found("the program", what));
  switch (p.regime) {
    case FailureRegime::kConfiguration:
      p.state.notes.step_note = kBadFormatNote;
      return Status::Fatal(FailureNumber::kNone, status.problem());
    case FailureRegime::kFatal:
      return status;
    case FailureRegime::kNone:
      break;
  }
  // Before the configuration file is read nothing is expected to fail; say
  // what did.
  p.state.notes.step_note = what;
  return status;
}

}  // namespace

std::string ConfigurationFileName(const std::string& command_line) {
  std::string text = ToUpper(TrimBlanks(command_line));
  size_t at = text.find(kConfigOption);
  const size_t option_length = sizeof(kConfigOption) - 1;
  if (at != std::string::npos && text.size() >= at + option_length + 2) {
    return TrimBlanks(text.substr(at + option_length));
  }
  return kDefaultConfigName;
}

bool HasRefusedExtension(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || name.size() - dot - 1 < 3) return false;
  return std::string(kRefusedExtensions).find(name.substr(dot)) != std::string::npos;
}

int RunFreshet(const Host& host, const std::string& command_line, const RunOptions& options) {
  const int64_t started = host.clock.NowMilliseconds();
  Program program(host, !options.quiet, options.check,
                  WebOutput(options.html, options.atom, options.feed_url, options.page_url));
  StandardError& errors = program.errors;
  // Who the run is, before any board file is opened.
  AccountOutcome account = TakeBoardAccount(host.accounts, program.machine, options.user);
  for (const std::string& warning : account.warnings) {
    errors.Write(Priority::kWarning, WarningLine(warning));
  }
  if (account.refused) {
    errors.Write(Priority::kFailure, MessageLine(account.failure));
    return kExitFailure;
  }
  if (options.verbose && !account.note.empty()) {
    errors.Write(Priority::kInfo, MessageLine(account.note));
  }
  program.machine.set_reads_beneath(account.more_rights_than_owner);
  program.screen.Begin();
  Status status = Status::Ok();
  try {
    status = TheRun(program, command_line);
  } catch (const std::exception& e) {
    status = UnexpectedFailure(program, e);
  }
  // A signal ends the run along its normal path, with no report: the screen
  // stays as the run left it. One that comes while a report waits cuts the
  // wait short.
  bool interrupted = host.signals.PendingSignal() != 0;
  // The page and the feed after the bulletins, whether they could be
  // written or not, from the same uploads.
  std::vector<Problem> web_failures;
  if (!interrupted && program.web.ready()) {
    const WebListingHead head = program.web.Head(
        program.state.board.board_name, program.state.settings.cutoff_date_text, host.clock.Now());
    const WebEntries entries = program.web.List(program.store, program.state.uploads);
    std::vector<std::string> warnings;
    program.web.Write(host.files, program.machine, head, entries, options.check, &program.written,
                      &web_failures, &warnings);
    for (const std::string& warning : warnings) program.Warn(warning);
    interrupted = host.signals.PendingSignal() != 0;
  }
  if (!interrupted) ShowReport(program, status);
  program.regime = FailureRegime::kNone;
  ExitProgram(program);
  HostError shown = program.screen.Finish();
  if (!interrupted && !status.ok()) errors.Write(Priority::kFailure, ProblemLine(status.problem()));
  for (const Problem& problem : web_failures) {
    errors.Write(Priority::kFailure, ProblemLine(problem));
  }
  const bool web_ok = web_failures.empty();
  if (!interrupted && status.ok()) {
    const std::string left_out = LeftOutWarning(program.state.uploads, kLargestUsefulFarHeap);
    if (!left_out.empty()) program.Warn(left_out);
    const std::string unread = UnreadPastReachWarning(program.state.uploads);
    if (!unread.empty()) program.Warn(unread);
  }
  if (options.check) {
    HostError reported = host.terminal.WriteOutput(
        CheckReport(program.written, program.warnings, status.ok() && web_ok));
    if (shown.ok()) shown = reported;
  }
  if (options.verbose) {
    errors.Write(Priority::kInfo,
                 SummaryLine(program.state.uploads, program.written,
                             host.clock.NowMilliseconds() - started, options.check));
  }
  const int signal = host.signals.PendingSignal();
  if (signal != 0) errors.Write(Priority::kFailure, InterruptedLine(SignalName(signal)));
  if (!shown.ok()) {
    errors.Write(Priority::kFailure, ScreenNotWrittenLine(shown));
    return kExitFailure;
  }
  return status.ok() && web_ok && signal == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace freshet
