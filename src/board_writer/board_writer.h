// Writers for the board's two binary files, MAKEWILD.DAT and ALLFILES.DAT,
// used to build test boards and the demo board. They write the same layouts
// that the readers decode; anything the readers never look at is zero.
#ifndef FRESHET_BOARD_WRITER_BOARD_WRITER_H_
#define FRESHET_BOARD_WRITER_BOARD_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace freshet {

// Length bytes: -1 writes the length of the text as written (texts longer
// than their field's room are cut to the room); any other value is written
// raw (its low 8 bits), so a test can store a length byte above the maximum.
inline constexpr int kOwnLength = -1;

struct MakewildSpec {
  std::string version_text = "4.10";
  int layout = 4;  // 4 or 3: which field offsets to use; anything else is 4
  std::string board_name;
  std::string database_dir;
  uint16_t max_file_areas = 200;
  uint16_t max_conference = 20;
  int version_length_byte = kOwnLength;
  int board_name_length_byte = kOwnLength;
  int database_dir_length_byte = kOwnLength;
  // Shorter than the 1280-byte block truncates the file; longer pads it
  // with zeros.
  size_t file_length = 1280;
};

// The bytes of a MAKEWILD.DAT.
std::string BuildMakewild(const MakewildSpec& spec);

struct FileRecordSpec {
  int32_t status = 0;
  int32_t size = 0;
  std::string name;
  int name_length_byte = kOwnLength;
  std::string second_text;
  int second_length_byte = kOwnLength;
  uint16_t upload_day = 0;
  std::string description;
  int description_length_byte = kOwnLength;
  uint16_t downloads = 0;
  uint16_t area = 1;
};

struct AllfilesSpec {
  // Written into the header.
  uint16_t record_length = 256;
  // The stride actually used to lay the records out; 0 = record_length.
  size_t layout_record_length = 0;
  std::vector<FileRecordSpec> records;
  // The first bytes of one more record (at most one byte short of a whole
  // record), as a file cut off in the middle of a record.
  size_t partial_tail = 0;
};

// The header record of an ALLFILES.DAT: `header_length` bytes (at least the
// 16 that are read), zero but for the record length field.
std::string EncodeAllfilesHeader(uint16_t record_length, size_t header_length);

// One data record of `record_length` bytes. Fields that do not fit into a
// record that short are cut off at its end.
std::string EncodeFileRecord(const FileRecordSpec& spec, size_t record_length);

// The record whose first bytes make the partial tail: one that would be
// listed if it were complete.
FileRecordSpec PartialTailRecord();

// The bytes of an ALLFILES.DAT: the header record, then every record, each
// `layout_record_length` bytes (the header takes at least 16 bytes), then
// the partial tail.
std::string BuildAllfiles(const AllfilesSpec& spec);

// Writes the bytes as the whole content of the host file, creating its
// parent folders. False when anything fails.
bool WriteFileBytes(const std::string& host_path, std::string_view bytes);

}  // namespace freshet

#endif  // FRESHET_BOARD_WRITER_BOARD_WRITER_H_
