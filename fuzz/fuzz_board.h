// The board that the whole-program fuzz targets run on: one test board per
// fuzzing process (drive C: in a temporary folder, the date 20 December
// 2026, no real waits), its files rewritten for every input, and the checks
// that every run must pass whatever the input was.
#ifndef FRESHET_FUZZ_FUZZ_BOARD_H_
#define FRESHET_FUZZ_FUZZ_BOARD_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_writer/board_writer.h"
#include "testing/test_board.h"

namespace freshet {

// The configuration file of the board: three bulletins, one with the colour
// codes, one with the RIP header, one plain.
inline const std::vector<std::string> kFuzzConfiguration = {
    "OUTFILE=C:\\BBS\\DISP\\NEWFILES.BBS /CLS /PAUSE",
    "OUTFILE=C:\\BBS\\DISP\\NEWFILES.RIP",
    "OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT",
    "EXCLUDE=7,20-30",
    "DAYSOLD=14",
};
inline const char* const kFuzzBulletins[] = {"NEWFILES.BBS", "NEWFILES.RIP", "NEWFILES.TXT"};

// The text that the fatal report shows for a C++ exception that escaped the
// program's own code: never a right answer to any input.
inline const char kInternalFailureRow[] = "++ TRACEBACK: 51";

// A run of the program rows its final screen in 25 lines.
constexpr int kScreenRows = 25;

[[noreturn]] inline void FuzzFault(const std::string& what, const std::string& screen) {
  std::fprintf(stderr, "fuzz check failed: %s\n--- screen ---\n%s--- end ---\n", what.c_str(),
               screen.c_str());
  std::abort();
}

class FuzzBoard {
 public:
  FuzzBoard() {
    board_.WriteConfig(kFuzzConfiguration);
    board_.dir.Write("c/WILDCAT/FRESHET.RIP", "!|*|c0F\r\n!|c0E|@0A05New uploads\r\n");
    standard_makewild_ = BuildMakewild(StandardMakewild());
    standard_allfiles_ = BuildAllfiles(StandardAllfiles());
  }

  // A board of its own for the whole fuzzing process.
  static FuzzBoard& Instance() {
    static FuzzBoard board;
    return board;
  }

  // Puts the three inputs in place: what a target does not fuzz stays the
  // board's usual file.
  void WriteConfiguration(const std::string& bytes) {
    board_.dir.Write("c/WILDCAT/FRESHET.CFG", bytes);
    configuration_ = bytes;
  }
  void WriteMakewild(const std::string& bytes) {
    board_.dir.Write("c/WILDCAT/MAKEWILD.DAT", bytes);
    makewild_ = bytes;
  }
  void WriteAllfiles(const std::string& bytes) {
    board_.dir.Write("c/WILDCAT/ALLFILES.DAT", bytes);
    allfiles_ = bytes;
  }
  const std::string& standard_makewild() const { return standard_makewild_; }
  const std::string& standard_allfiles() const { return standard_allfiles_; }
  std::string StandardConfiguration() const {
    std::string text;
    for (const std::string& line : kFuzzConfiguration) text += line + "\r\n";
    return text;
  }

  // Runs the program in this process and checks what every run must do:
  // end with status 0 or 1 after its 25-row screen, never through an escaped
  // exception, leave no temporary file and never touch the board's own
  // files. Returns the status.
  int RunAndCheck() {
    const int status = board_.Run();
    const std::string& screen = board_.host.output;
    if (status != 0 && status != 1) FuzzFault("exit status " + std::to_string(status), screen);
    int rows = 0;
    for (char c : screen) rows += c == '\n' ? 1 : 0;
    if (rows != kScreenRows) FuzzFault("screen of " + std::to_string(rows) + " rows", screen);
    if (screen.find(kInternalFailureRow) != std::string::npos) {
      FuzzFault("an exception escaped the program", screen);
    }
    for (const std::string& name : ListNames(board_.HostPath("BBS/DISP"))) {
      bool known = false;
      for (const char* bulletin : kFuzzBulletins) known = known || name == bulletin;
      if (!known) FuzzFault("a file left in the bulletin folder: " + name, screen);
    }
    if (ReadFileBytes(board_.HostPath("WILDCAT/MAKEWILD.DAT")) != makewild_ ||
        ReadFileBytes(board_.HostPath("WILDCAT/ALLFILES.DAT")) != allfiles_ ||
        ReadFileBytes(board_.HostPath("WILDCAT/FRESHET.CFG")) != configuration_) {
      FuzzFault("the run changed one of the board's own files", screen);
    }
    if (status == 0) {
      const std::string ok = board_.Row(12);
      if (ok.find("complete.") == std::string::npos) FuzzFault("status 0 without its row", screen);
    }
    return status;
  }

 private:
  static MakewildSpec StandardMakewild() {
    MakewildSpec spec;
    spec.board_name = "Fuzz Board";
    spec.database_dir = "C:\\WILDCAT\\";
    return spec;
  }
  static AllfilesSpec StandardAllfiles() {
    AllfilesSpec spec;
    spec.records.push_back(NewUpload("ZMODEM.ZIP", kTestToday, "Zmodem driver"));
    spec.records.push_back(NewUpload("CHESS.ZIP", kTestToday - 3, "Chess game, VGA"));
    spec.records.push_back(NewUpload("OLD.ZIP", kTestToday - 40, "Too old to be listed"));
    return spec;
  }

  TestBoard board_;
  std::string standard_makewild_;
  std::string standard_allfiles_;
  std::string configuration_;
  std::string makewild_;
  std::string allfiles_;
};

}  // namespace freshet

#endif  // FRESHET_FUZZ_FUZZ_BOARD_H_
