/*
 * Builds the bytes of MAKEWILD.DAT and ALLFILES.DAT from specs and writes bytes to host files.
 * Each image starts as zeros and gets its fields at the offsets of the format headers. Length
 * bytes and the record length can be set apart from the real contents, so damaged files can be
 * built too. Only WriteFileBytes touches the disk.
 */
#include "board_writer/board_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bbs/allfiles_format.h"
#include "bbs/makewild_format.h"
#include "common/coding.h"

namespace freshet {

namespace {

// A counted text whose length byte is the text's own length (kOwnLength) or
// the low 8 bits of length_byte.
void PutCountedText(std::string& buffer, size_t offset, int room, std::string_view text,
                    int length_byte) {
  const size_t maximum = static_cast<size_t>(room);
  if (length_byte == kOwnLength) {
    WriteCountedText(buffer, offset, maximum, text);
  } else {
    // Only the low byte is kept: 300 is stored as 44.
    WriteCountedText(buffer, offset, maximum, text, static_cast<uint8_t>(length_byte & 0xff));
  }
}

// A layout length other than 0 lets the header claim one record length while the records lie at
// another.
size_t Stride(const AllfilesSpec& spec) {
  return spec.layout_record_length != 0 ? spec.layout_record_length : spec.record_length;
}

}  // namespace

std::string BuildMakewild(const MakewildSpec& spec) {
  // Any layout but 3 means version 4. The version text is set separately and need not agree.
  const MakewildLayout& layout =
      spec.layout == 3 ? makewild::kVersion3Layout : makewild::kVersion4Layout;
  std::string block(makewild::kBlockLength, '\0');
  PutCountedText(block, makewild::kVersionOffset, makewild::kVersionMaximum, spec.version_text,
                 spec.version_length_byte);
  PutCountedText(block, layout.board_name, makewild::kBoardNameMaximum, spec.board_name,
                 spec.board_name_length_byte);
  PutCountedText(block, layout.database_dir, makewild::kDatabaseDirMaximum, spec.database_dir,
                 spec.database_dir_length_byte);
  WriteFixed16(block, layout.max_file_areas, spec.max_file_areas);
  WriteFixed16(block, layout.max_conference, spec.max_conference);
  // Comes last, once all fields are in place. A length of 1107 keeps version 4's maximum file
  // areas, at 1105, and cuts off the maximum conference.
  block.resize(spec.file_length, '\0');
  return block;
}

std::string EncodeAllfilesHeader(uint16_t record_length, size_t header_length) {
  // Even a header length of 0 leaves room for the record length field.
  std::string header(std::max(header_length, allfiles::kHeaderReadLength), '\0');
  WriteFixed16(header, allfiles::kRecordLengthOffset, record_length);
  return header;
}

std::string EncodeFileRecord(const FileRecordSpec& spec, size_t record_length) {
  std::string record(record_length, '\0');
  // The cast keeps the bit pattern, so -1 is stored as FFFFFFFFh.
  WriteFixed32(record, allfiles::kStatusOffset, static_cast<uint32_t>(spec.status));
  WriteFixed32(record, allfiles::kSizeOffset, static_cast<uint32_t>(spec.size));
  PutCountedText(record, allfiles::kNameOffset, allfiles::kNameMaximum, spec.name,
                 spec.name_length_byte);
  PutCountedText(record, allfiles::kSecondTextOffset, allfiles::kSecondTextMaximum,
                 spec.second_text, spec.second_length_byte);
  WriteFixed16(record, allfiles::kUploadDayOffset, spec.upload_day);
  PutCountedText(record, allfiles::kDescriptionOffset, allfiles::kDescriptionMaximum,
                 spec.description, spec.description_length_byte);
  WriteFixed16(record, allfiles::kDownloadsOffset, spec.downloads);
  WriteFixed16(record, allfiles::kAreaOffset, spec.area);
  return record;
}

FileRecordSpec PartialTailRecord() {
  FileRecordSpec record;
  record.size = 4096;
  record.name = "PARTIAL.ZIP";
  // Recent for any cut-off day up to 65534, so a reader that took the tail for a record would not
  // skip it as old.
  record.upload_day = 65534;
  record.description = "A record cut off at the end of the file";
  record.downloads = 1;
  record.area = 1;
  return record;
}

std::string BuildAllfiles(const AllfilesSpec& spec) {
  const size_t stride = Stride(spec);
  // The header fills one stride, so record k starts at (k + 1) * stride.
  std::string bytes = EncodeAllfilesHeader(spec.record_length, stride);
  bytes.reserve(bytes.size() + stride * spec.records.size() + spec.partial_tail);
  for (const FileRecordSpec& record : spec.records) bytes += EncodeFileRecord(record, stride);
  // With a stride of 0, stride - 1 would wrap to a huge number.
  if (spec.partial_tail > 0 && stride > 0) {
    // Never a whole record: a tail of 200 at stride 164 becomes 163.
    const size_t tail = std::min(spec.partial_tail, stride - 1);
    bytes += EncodeFileRecord(PartialTailRecord(), stride).substr(0, tail);
  }
  return bytes;
}

bool WriteFileBytes(const std::string& host_path, std::string_view bytes) {
  const std::filesystem::path path(host_path);
  // A bare file name has no directory to create.
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
  }
  std::FILE* file = std::fopen(host_path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closes even after a short write, and catches buffered bytes that fail only now.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace freshet
