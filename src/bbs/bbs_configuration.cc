#include "bbs/bbs_configuration.h"

#include "bbs/field_decoders.h"
#include "bbs/makewild_format.h"
#include "console/fatal_report.h"
#include "run/run_sequence.h"

namespace freshet {
namespace {

const char kMakewildName[] = "MAKEWILD.DAT";

[[noreturn]] void Refuse(Program& p, const std::string& note) {
  p.state.failure_note = note;
  FatalReport(p, 0);
}

std::string LocateMakewild(Program& p) {
  RunState& s = p.state;
  int16_t operation = kDirGetCurrent, drive = 0;
  std::string current(kDirectoryBufferLength, ' ');
  // Its result code is not looked at: the search below decides.
  p.dos.DirectoryOp(operation, drive, current, s.result_code);

  std::string pattern = std::string(kMakewildName) + '\0';
  int16_t count = 0;
  p.dos.CountMatches(pattern, count);
  std::string directory;
  if (count >= 1) {
    directory = current;
  } else {
    std::string buffer(kDirectoryBufferLength, ' ');
    int16_t attribute = 0;
    p.dos.FindOnPath(pattern, attribute, buffer, s.result_code);
    if (s.result_code != 0) FatalReport(p, 0);
    // An empty directory text stands for the current directory.
    directory = buffer[0] == '\0' ? current : buffer;
  }
  std::string full = DirectoryPrefix(directory, drive & 0xFF, false) + kMakewildName;
  pattern = full + '\0';
  p.dos.CountMatches(pattern, count);
  if (count < 1) FatalReport(p, 0);
  return full;
}

std::string ReadBlock(Program& p, const std::string& full_name) {
  RunState& s = p.state;
  int16_t operation = kOpenExisting, access = static_cast<int16_t>(kAccessRead + s.share_mode);
  int16_t attribute = 0;
  std::string name = full_name + '\0';
  p.dos.OpenClose(operation, name, access, attribute, s.data_file_handle, s.result_code);
  CheckResultCode(p);
  std::string block(makewild::kBlockLength, ' ');
  int16_t read = kBlockRead, count = static_cast<int16_t>(block.size());
  int32_t position = 0;
  p.dos.ReadWriteBlock(s.data_file_handle, read, position, block, count, s.result_code);
  CheckResultCode(p);
  std::string no_name;
  p.dos.OpenClose(operation, no_name, access, attribute, s.data_file_handle, s.result_code);
  CheckResultCode(p);
  s.data_file_handle = 0;
  return block;
}

}  // namespace

void ReadBbsConfig(Program& p) {
  RunState& s = p.state;
  s.failure_note = std::string("Unable to locate ") + kMakewildName + " in the DOS path.";
  std::string block = ReadBlock(p, LocateMakewild(p));

  std::string version =
      GetCountedText(block, makewild::kVersionOffset, makewild::kVersionMaximum).text;
  const MakewildLayout* layout = nullptr;
  if (version.starts_with('4')) {
    layout = &makewild::kVersion4Layout;
  } else if (version.find("3.") != std::string::npos) {
    layout = &makewild::kVersion3Layout;
  } else {
    Refuse(p, "Unsupported MAKEWILD version: " + version);
  }
  s.board_name = GetCountedText(block, layout->board_name, makewild::kBoardNameMaximum).text;
  s.file_database_dir =
      GetCountedText(block, layout->database_dir, makewild::kDatabaseDirMaximum).text;
  uint16_t file_areas = GetWord(block, layout->max_file_areas);
  uint16_t conferences = GetWord(block, layout->max_conference);
  // A number above the layout's limit counts as missing.
  if (file_areas > layout->limit) file_areas = 0;
  if (conferences > layout->limit) conferences = 0;
  if (conferences == 0) Refuse(p, "Unable to determine maximum conference number.");
  if (file_areas == 0) Refuse(p, "Unable to determine maximum file areas number.");
  s.failure_note.clear();
}

}  // namespace freshet
