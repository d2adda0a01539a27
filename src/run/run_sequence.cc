#include "run/run_sequence.h"

#include <exception>
#include <new>

#include "bbs/bbs_configuration.h"
#include "bbs/file_database.h"
#include "common/basic_text.h"
#include "common/run_failure.h"
#include "console/fatal_report.h"
#include "dos/prepare_record_store.h"
#include "listing/listing_writer.h"
#include "run/configuration.h"
#include "run/screen_plan.h"

namespace freshet {
namespace {

constexpr int kPathSearchTries = 21;
constexpr int16_t kSharingVersion = 300;
// The failure number of a fault inside the program itself.
constexpr int kInternalFailure = 51;

const char kDefaultConfigName[] = "FRESHET.CFG";
const char kConfigOption[] = "/CFG=";
const char kRefusedExtensions[] = ".EXE .COM .OVR .OBJ .OVL .BAT .SYS .DAT";

Banner TheBanner() {
  Banner banner;
  banner.title = std::string(" FRESHET version 0.51") + '\xE1' + " for Wildcat! 4.x ";
  banner.credit1 = "New-uploads bulletins for the board's callers";
  banner.credit2 = "Reads the file database, writes the bulletins, ends by itself";
  return banner;
}

void CentreAt(Program& p, int row, int colour, const std::string& text) {
  p.screen.Locate(row);
  p.screen.SetColours(colour, 0);
  p.state.message_text = text;
  p.screen.CentreMessage(p.state.message_text);
}

[[noreturn]] void NotFoundReport(Program& p, const std::string& name) {
  p.state.step_note = name + " -- not found.  See documentation.";
  FatalReport(p, 0);
}

[[noreturn]] void RefuseConfigurationName(Program& p, const std::string& name) {
  p.screen.ClearTextArea();
  p.screen.Locate(kRefusalRow, kRefusalColumn);
  p.screen.SetColours(kFixedLines, 0);
  p.screen.Print(name + " - not a valid configuration file.");
  p.screen.NewLine();
  ExitProgram(p, 1);
}

bool HasDriveAndRoot(const std::string& text) {
  return text.size() >= 3 && text[1] == ':' && text[2] == '\\';
}

// The current directory service; its result code ends the run when the
// directory text is needed.
int16_t CurrentDrive(Program& p, std::string* directory, bool directory_needed) {
  int16_t operation = kDirGetCurrent, drive = 0;
  std::string buffer(kDirectoryBufferLength, ' ');
  p.dos.DirectoryOp(operation, drive, buffer, p.state.result_code);
  if (p.state.result_code != 0 && directory_needed) ResultCodeReport(p);
  *directory = buffer;
  return drive;
}

void LocateConfigurationFile(Program& p, std::string name) {
  RunState& s = p.state;
  if (!p.machine.drive_map_problem().empty()) {
    s.step_note = p.machine.drive_map_problem();
    FatalReport(p, 0);
  }
  // A name with a drive and a root is a full name already.
  if (!HasDriveAndRoot(name)) {
    std::string pattern = name + '\0';
    int16_t count = 0;
    p.dos.CountMatches(pattern, count);
    std::string directory;
    int16_t drive = 0;
    if (count == 1) {
      drive = CurrentDrive(p, &directory, true);
    } else {
      std::string buffer(kDirectoryBufferLength, ' ');
      int16_t attribute = 0;
      for (int tries = 1;; ++tries) {
        pattern = name + '\0';
        p.dos.FindOnPath(pattern, attribute, buffer, s.result_code);
        if (s.result_code == 0) break;
        if (tries == kPathSearchTries) NotFoundReport(p, s.config_file_name);
      }
      directory = buffer;
      std::string found = TrimTrailingBlanks(UpToNul(directory));
      if (found.empty()) {
        // Found in the current directory.
        drive = CurrentDrive(p, &directory, true);
      } else if (!HasDriveAndRoot(ToUpper(found))) {
        std::string ignored;
        drive = CurrentDrive(p, &ignored, false);
      }
    }
    name = DirectoryPrefix(directory, drive & 0xFF, true) + name;
  }
  s.config_file_name = name;
  std::string pattern = name + '\0';
  int16_t count = 0;
  p.dos.CountMatches(pattern, count);
  if (count < 1) NotFoundReport(p, name);
}

void StartScreen(Program& p) {
  p.screen.DrawFrame(TheBanner());
  CentreAt(
      p, kCapacityRow, kFixedLines,
      "System memory allows processing up to" + NumberText(p.state.store_capacity) + " files.");
  CentreAt(p, kAdviceRow, kFixedLines, "Remove memory resident software if more files are needed.");
}

void SortUploads(Program& p) {
  RunState& s = p.state;
  int32_t last = s.next_element - 1;
  int16_t store = kUploadStore, order = 0, key_start = 1, key_length = 12;
  p.store.StoreSort(last, store, order, key_start, key_length, s.result_code);
  CheckResultCode(p);
}

void OutputPhase(Program& p) {
  RunState& s = p.state;
  int i = 0;
  for (const std::string& spec : std::vector<std::string>(s.output_specs)) {
    ++i;
    std::string name = OutputName(spec);
    p.screen.Locate(kOutputSeparatorRow + i, kOutputColumn);
    p.screen.SetColours(kStepInProgress, 0);
    p.screen.Print("Writing: " + name);
    p.screen.NewLine();
    WriteOutputFile(p, spec);
    p.screen.Locate(kOutputSeparatorRow + i, kOutputColumn);
    p.screen.SetColours(kStepDone, 0);
    p.screen.Print(std::string(9, ' ') + name);
    p.screen.NewLine();
  }
}

void ClosingScreen(Program& p) {
  p.screen.SetColours(kFixedLines, 0);
  p.screen.BlankFrameLine(kOutputSeparatorRow);
  p.screen.ClearRows(kFirstClearedRow, kLastClearedRow);
  bool several = p.state.output_specs.size() > 1;
  CentreAt(p, kCompletionRow, kStepInProgress,
           std::string("Output file") + (several ? "s are" : " is") + " complete.");
}

void CloseDataFile(Program& p) {
  RunState& s = p.state;
  if (s.data_file_handle == 0) return;
  int16_t operation = 0, access = 0, attribute = 0;
  std::string no_name;
  p.dos.OpenClose(operation, no_name, access, attribute, s.data_file_handle, s.result_code);
  CheckResultCode(p);
  s.data_file_handle = 0;
}

void TheRun(Program& p, const std::string& command_line) {
  RunState& s = p.state;
  PrepareRecordStore(p);
  s.next_element = 1;
  StartScreen(p);

  std::string name = ConfigurationFileName(command_line);
  s.config_file_name = name;
  if (HasRefusedExtension(name)) RefuseConfigurationName(p, name);
  LocateConfigurationFile(p, name);

  s.regime = FailureRegime::kConfiguration;
  ReadConfiguration(p);
  int16_t version = 0;
  p.dos.DosVersion(version);
  if (version >= kSharingVersion) s.share_mode = kShareDenyNone;

  s.regime = FailureRegime::kFatal;
  ReadBbsConfig(p);
  OpenFileDatabase(p);
  CentreAt(p, kConfigurationRow, kStepDone, "Reading Configuration File");
  CentreAt(p, kFileDataRow, kStepInProgress, "Reading File Data");
  ScanFileDatabase(p);
  CentreAt(p, kFileDataRow, kStepDone, "Reading File Data");
  p.screen.SetColours(kFixedLines, 0);
  p.screen.DrawSeparator(kOutputSeparatorRow);
  s.failure_note = "Error writing output file - check FRESHET.CFG";
  SortUploads(p);
  OutputPhase(p);
  ClosingScreen(p);
  CloseDataFile(p);
  ExitProgram(p, 0);
}

// A failure of the platform's own operations reaches the report of the regime
// in force.
[[noreturn]] void ReportFailure(Program& p, const RuntimeFailure& failure) {
  switch (p.state.regime) {
    case FailureRegime::kConfiguration:
      BadFormatReport(p);
    case FailureRegime::kFatal:
      FatalReport(p, failure.number);
    case FailureRegime::kNone:
      break;
  }
  // Before the configuration file is read nothing is expected to fail; say
  // what did.
  p.state.step_note = failure.detail;
  FatalReport(p, failure.number);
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

std::string DirectoryPrefix(const std::string& directory_text, int drive, bool trim_blanks) {
  std::string text = ToUpper(UpToNul(directory_text));
  if (trim_blanks) text = TrimTrailingBlanks(text);
  if (!HasDriveAndRoot(text)) {
    text = std::string(1, static_cast<char>(64 + drive)) + ":\\" + text;
  }
  return text + "\\";
}

void CloseAllTextFiles(Program& program) {
  if (program.input_file != nullptr) program.input_file->Close();
  if (program.output_file != nullptr) program.output_file->Abandon();
  program.input_file = nullptr;
  program.output_file = nullptr;
}

void ExitProgram(Program& p, int status) {
  RunState& s = p.state;
  s.regime = FailureRegime::kNone;
  CloseAllTextFiles(p);
  if (s.store_creation_attempted) {
    int16_t store = kUploadStore, code = 0;
    p.store.StoreRelease(store, code);
  }
  if (s.data_file_handle != 0) {
    int16_t dos_error = 0;
    p.dos.CloseHandle(s.data_file_handle, dos_error);
    s.data_file_handle = 0;
  }
  int rows = p.screen.ScreenRows();
  p.screen.SetTextArea(1, rows);
  p.screen.Locate(rows, 79);
  p.screen.SetColoursDirect(7, 0);
  // The closing line end is written when the screen is finished.
  throw ProgramExit{status};
}

int RunFreshet(Host& host, const std::string& command_line) {
  Program program(host);
  program.screen.Begin();
  int status = 1;
  try {
    try {
      TheRun(program, command_line);
    } catch (const RuntimeFailure& failure) {
      ReportFailure(program, failure);
    } catch (const std::bad_alloc&) {
      ReportFailure(program, RuntimeFailure{kInternalFailure, "Out of memory"});
    } catch (const std::exception& e) {
      ReportFailure(program, RuntimeFailure{kInternalFailure, e.what()});
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  program.screen.Finish();
  return status;
}

}  // namespace freshet
