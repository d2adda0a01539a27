#include "bbs/bbs_configuration.h"

#include "bbs/makewild_format.h"
#include "common/printable.h"

namespace freshet {
namespace {

const char kMakewildName[] = "MAKEWILD.DAT";

// The failure that the program found itself in the file that full_name
// names, with its own context line.
Status Refuse(DosServices& dos, const std::string& full_name, const std::string& note,
              const std::string& reason) {
  return Status::Fatal(FailureNumber::kNone,
                       FoundInFile(dos.machine(), full_name, kMakewildName, reason))
      .InStep(note);
}

// MAKEWILD.DAT is nowhere the program looks: standard error says where that
// was.
Status NotFound(DosServices& dos) {
  return Status::Fatal(FailureNumber::kNone, {"cannot find", kMakewildName, "", "", HostError(),
                                              WhereLooked(dos.machine())});
}

// The full DOS name of MAKEWILD.DAT: in the current directory, else along the
// search path.
Status LocateMakewild(DosServices& dos, std::string* full) {
  int16_t result_code = 0;
  int16_t operation = kDirGetCurrent, drive = 0;
  std::string current(kDirectoryBufferLength, ' ');
  // Its result code is not looked at: the search below decides.
  dos.DirectoryOp(operation, drive, current, result_code);

  std::string pattern = std::string(kMakewildName) + '\0';
  int16_t count = 0;
  dos.CountMatches(pattern, count);
  std::string directory;
  if (count >= 1) {
    directory = current;
  } else {
    std::string buffer(kDirectoryBufferLength, ' ');
    int16_t attribute = 0;
    dos.FindOnPath(pattern, attribute, buffer, result_code);
    if (result_code != 0) return NotFound(dos);
    // An empty directory text stands for the current directory.
    directory = buffer[0] == '\0' ? current : buffer;
  }
  *full = DirectoryPrefix(directory, drive & 0xFF, false) + kMakewildName;
  pattern = *full + '\0';
  dos.CountMatches(pattern, count);
  if (count < 1) return NotFound(dos);
  return Status::Ok();
}

Status ReadBlock(DosServices& dos, BoardFiles& board, const std::string& full_name,
                 std::string* block) {
  int16_t result_code = 0;
  int16_t operation = kOpenExisting, access = static_cast<int16_t>(kAccessRead + board.share_mode);
  int16_t attribute = 0;
  std::string name = full_name + '\0';
  dos.OpenClose(operation, name, access, attribute, board.data_file_handle, result_code);
  Status status = dos.Check(result_code, "cannot open", kMakewildName);
  if (!status.ok()) return status;
  block->assign(makewild::kBlockLength, ' ');
  int16_t read = kBlockRead, count = static_cast<int16_t>(block->size());
  int32_t position = 0;
  dos.ReadWriteBlock(board.data_file_handle, read, position, *block, count, result_code);
  status = dos.Check(result_code, "cannot read", kMakewildName);
  if (!status.ok()) return status;
  std::string no_name;
  dos.OpenClose(operation, no_name, access, attribute, board.data_file_handle, result_code);
  status = dos.Check(result_code, "cannot close", kMakewildName);
  if (!status.ok()) return status;
  board.data_file_handle = 0;
  return Status::Ok();
}

}  // namespace

namespace {

Status ReadAndCheck(DosServices& dos, BoardFiles& board) {
  std::string full_name;
  Status status = LocateMakewild(dos, &full_name);
  if (!status.ok()) return status;
  std::string block;
  status = ReadBlock(dos, board, full_name, &block);
  if (!status.ok()) return status;

  // The whole block, as read into its blanks: a file shorter than the block
  // leaves them there.
  const MakewildFields fields = DecodeMakewild(block);
  if (fields.layout == 0) {
    return Refuse(dos, full_name, std::string("Unsupported MAKEWILD version: ") + fields.version,
                  "version \"" + Echo(fields.version) + "\" is neither 3 nor 4");
  }
  board.board_name = fields.board_name;
  board.file_database_dir = fields.database_dir;
  const MakewildLayout& layout =
      fields.layout == 4 ? makewild::kVersion4Layout : makewild::kVersion3Layout;
  const std::string limit = std::to_string(layout.limit);
  if (fields.max_conference == 0) {
    return Refuse(dos, full_name, "Unable to determine maximum conference number.",
                  "the maximum conference number is not between 1 and " + limit);
  }
  if (fields.max_file_areas == 0) {
    return Refuse(dos, full_name, "Unable to determine maximum file areas number.",
                  "the maximum file areas number is not between 1 and " + limit);
  }
  return Status::Ok();
}

}  // namespace

Status ReadBbsConfig(DosServices& dos, BoardFiles& board) {
  return ReadAndCheck(dos, board).InStep(kMakewildStepNote);
}

}  // namespace freshet
