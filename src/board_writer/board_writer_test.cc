/*
 * Builds board files in memory from a spec, then decodes the bytes with the bounds-checked readers
 * at the offsets of the format headers, so a writer that drifts from the readers' layout fails
 * here. Raw length bytes, records cut short and a header that disagrees with the stride are
 * covered too. Where the reader refuses a field, the stored bytes are compared directly. The file
 * tests at the end write under a temporary folder of their own.
 */
#include "board_writer/board_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bbs/allfiles_format.h"
#include "bbs/makewild_format.h"
#include "common/coding.h"

namespace freshet {
namespace {

// A counted text as the record holds it, and its length byte.
struct Counted {
  std::string text;
  uint8_t length_byte = 0;
};
// Copies the text, since ReadCountedText returns a view into the record. A length byte above the
// maximum gives an empty text but is still reported, so a refused field (31 with a maximum of 30)
// can be told from an absent one (0).
Counted CountedAt(std::string_view record, size_t offset, int maximum) {
  Counted counted;
  counted.text = std::string(
      ReadCountedText(record, offset, static_cast<size_t>(maximum), &counted.length_byte));
  return counted;
}

TEST(BoardWriterMakewild, Version4FieldsDecodeBack) {
  MakewildSpec spec;
  spec.board_name = "The Riverside BBS";
  spec.database_dir = "C:\\WILDCAT\\";
  // 32760 is 7FF8h, two different bytes, so a swapped byte order could not read back as the same
  // number.
  spec.max_file_areas = 32760;
  spec.max_conference = 7;
  const std::string block = BuildMakewild(spec);
  ASSERT_EQ(block.size(), makewild::kBlockLength);
  const MakewildLayout& v4 = makewild::kVersion4Layout;
  EXPECT_EQ(CountedAt(block, makewild::kVersionOffset, makewild::kVersionMaximum).text, "4.10");
  EXPECT_EQ(CountedAt(block, v4.board_name, makewild::kBoardNameMaximum).text, "The Riverside BBS");
  EXPECT_EQ(CountedAt(block, v4.database_dir, makewild::kDatabaseDirMaximum).text, "C:\\WILDCAT\\");
  EXPECT_EQ(ReadFixed16(block, v4.max_file_areas), 32760);
  EXPECT_EQ(ReadFixed16(block, v4.max_conference), 7);
  // Nothing at the version 3 places.
  EXPECT_EQ(CountedAt(block, makewild::kVersion3Layout.board_name, 30).length_byte, 0);
}

TEST(BoardWriterMakewild, Version3LayoutRawLengthBytesAndFileLength) {
  MakewildSpec spec;
  spec.version_text = "3.21";
  spec.layout = 3;
  spec.board_name = std::string(31, 'B');  // cut to the room of 30
  // One above the room of 30: the reader then returns no text, although 30 characters are stored.
  spec.board_name_length_byte = 31;
  spec.database_dir = std::string(70, 'D');  // cut to 65, length of the cut text
  spec.max_file_areas = 1000;
  spec.max_conference = 1001;
  spec.file_length = 2000;
  const std::string block = BuildMakewild(spec);
  ASSERT_EQ(block.size(), 2000u);
  const MakewildLayout& v3 = makewild::kVersion3Layout;
  const Counted board = CountedAt(block, v3.board_name, makewild::kBoardNameMaximum);
  EXPECT_EQ(board.length_byte, 31);
  EXPECT_EQ(board.text, "");
  // The name's 30 characters end right before the directory's length byte.
  EXPECT_EQ(block.substr(v3.board_name + 1, 30), std::string(30, 'B'));
  const Counted dir = CountedAt(block, v3.database_dir, makewild::kDatabaseDirMaximum);
  EXPECT_EQ(dir.length_byte, 65);
  EXPECT_EQ(dir.text, std::string(65, 'D'));
  // The length byte is at 0 and the 65 characters at 1 to 65, so a zero at 66 shows that the five
  // cut characters did not spill over.
  EXPECT_EQ(block[v3.database_dir + 66], '\0');
  EXPECT_EQ(ReadFixed16(block, v3.max_file_areas), 1000);
  EXPECT_EQ(ReadFixed16(block, v3.max_conference), 1001);
  EXPECT_EQ(block.substr(1280), std::string(720, '\0'));

  // The rest of the spec stays as above, so the values expected from the short block are still
  // those of the version 3 layout.
  spec.file_length = 100;
  spec.version_length_byte = 0;
  const std::string short_block = BuildMakewild(spec);
  ASSERT_EQ(short_block.size(), 100u);
  EXPECT_EQ(CountedAt(short_block, 0, makewild::kVersionMaximum).text, "");
  EXPECT_EQ(CountedAt(short_block, v3.board_name, 30).length_byte, 31);
  // The spec still asks for 1001, but the field does not lie wholly inside the 100 bytes, and
  // ReadFixed16 gives 0 for such a number.
  EXPECT_EQ(ReadFixed16(short_block, v3.max_conference), 0);
}

TEST(BoardWriterAllfiles, RecordsDecodeBackAtTheirStride) {
  AllfilesSpec spec;
  spec.record_length = 200;
  FileRecordSpec first;
  first.status = -1;
  first.size = -20;
  first.name = "ZMODEM.ZIP";
  first.second_text = "OFFLINE";
  // Above 32767, so a reader that took the day as signed would return a negative number.
  first.upload_day = 46360;
  first.description = "Zmodem protocol driver";
  first.downloads = 65535;
  first.area = 32761;
  FileRecordSpec second;
  second.size = 1234567;
  second.name = "TOOLONGNAME12.ZIP";  // cut to 12
  second.second_length_byte = 200;
  second.description = std::string(80, 'x');  // cut to 75
  second.description_length_byte = 76;
  spec.records = {first, second};
  const std::string bytes = BuildAllfiles(spec);
  // The layout stride is left at 0 and so follows the header's 200: one header and two records
  // make 3 * 200 bytes.
  ASSERT_EQ(bytes.size(), 600u);
  EXPECT_EQ(ReadFixed16(bytes, allfiles::kRecordLengthOffset), 200);

  const std::string_view r1 = std::string_view(bytes).substr(200, 200);
  EXPECT_EQ(static_cast<uint8_t>(r1[allfiles::kStatusOffset]), 0xff);  // status -1
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(r1, allfiles::kStatusOffset)), -1);
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(r1, allfiles::kSizeOffset)), -20);
  EXPECT_EQ(CountedAt(r1, allfiles::kNameOffset, allfiles::kNameMaximum).text, "ZMODEM.ZIP");
  const Counted second_text =
      CountedAt(r1, allfiles::kSecondTextOffset, allfiles::kSecondTextMaximum);
  EXPECT_EQ(second_text.text, "OFFLINE");
  EXPECT_EQ(ReadFixed16(r1, allfiles::kUploadDayOffset), 46360);
  EXPECT_EQ(CountedAt(r1, allfiles::kDescriptionOffset, allfiles::kDescriptionMaximum).text,
            "Zmodem protocol driver");
  EXPECT_EQ(ReadFixed16(r1, allfiles::kDownloadsOffset), 65535);
  EXPECT_EQ(ReadFixed16(r1, allfiles::kAreaOffset), 32761);

  const std::string_view r2 = std::string_view(bytes).substr(400, 200);
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(r2, allfiles::kSizeOffset)), 1234567);
  const Counted name = CountedAt(r2, allfiles::kNameOffset, allfiles::kNameMaximum);
  EXPECT_EQ(name.text, "TOOLONGNAME1");
  // The length of the cut name, not the 17 characters that were asked for.
  EXPECT_EQ(name.length_byte, 12);
  // The cut name leaves the second text's length byte alone: it is the raw 200.
  EXPECT_EQ(CountedAt(r2, allfiles::kSecondTextOffset, 14).length_byte, 200);
  const Counted description =
      CountedAt(r2, allfiles::kDescriptionOffset, allfiles::kDescriptionMaximum);
  EXPECT_EQ(description.length_byte, 76);
  EXPECT_EQ(description.text, "");
  // A length byte of 76 makes the reader return nothing, so the 75 stored characters are compared
  // as raw bytes.
  EXPECT_EQ(r2.substr(allfiles::kDescriptionOffset + 1, 75), std::string(75, 'x'));
  EXPECT_EQ(ReadFixed16(r2, allfiles::kDownloadsOffset), 0);  // not overwritten by the cut text
  EXPECT_EQ(ReadFixed16(r2, allfiles::kAreaOffset), 1);
}

TEST(BoardWriterAllfiles, HeaderValueStrideAndPartialTailAreIndependent) {
  AllfilesSpec spec;
  spec.record_length = 100;  // a header value the reader refuses
  spec.layout_record_length = 256;
  spec.records.resize(3);
  // Long enough to hold the area number, whose two bytes are at 162 and 163 of a record, so the
  // tail can be checked up to that field.
  spec.partial_tail = 170;
  const std::string bytes = BuildAllfiles(spec);
  ASSERT_EQ(bytes.size(), 4 * 256u + 170u);
  EXPECT_EQ(ReadFixed16(bytes, allfiles::kRecordLengthOffset), 100);
  const std::string_view tail = std::string_view(bytes).substr(4 * 256);
  EXPECT_EQ(CountedAt(tail, allfiles::kNameOffset, allfiles::kNameMaximum).text,
            PartialTailRecord().name);
  EXPECT_EQ(ReadFixed16(tail, allfiles::kAreaOffset), 1);

  // A tail as long as a record stays one byte short of it.
  spec.partial_tail = 5000;
  // The header and three records take 1024 bytes and the tail is held to 255, which makes 1279.
  EXPECT_EQ(BuildAllfiles(spec).size(), 5 * 256u - 1);

  // No records: the header alone, and never less than the 16 bytes read.
  AllfilesSpec empty;
  // With the layout stride also 0, the header would have no length at all but for its minimum.
  empty.record_length = 0;
  EXPECT_EQ(BuildAllfiles(empty).size(), allfiles::kHeaderReadLength);
}

TEST(BoardWriterAllfiles, ShortRecordsCutFieldsAtTheirEnd) {
  FileRecordSpec record;
  record.name = "A.ZIP";
  record.area = 0x0102;
  EXPECT_EQ(EncodeFileRecord(record, 163).size(), 163u);
  // The area's low byte, 02h, is at 162, the last byte of a 163-byte record; the high byte, 01h,
  // falls past the end and is dropped.
  EXPECT_EQ(static_cast<uint8_t>(EncodeFileRecord(record, 163)[162]), 0x02);
  EXPECT_EQ(EncodeFileRecord(record, 0), "");
}

// Gives each test a new folder and removes it with all its content afterwards, so the tests share
// no files.
class BoardWriterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array, and dir_ can
    // take the name only after the call.
    char pattern[] = "/tmp/board_writer_test.XXXXXX";
    // A fatal failure here skips the test body, so no path is built on an empty dir_.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(BoardWriterFileTest, WritesTheBytesAndCreatesTheParentFolders) {
  const std::string path = dir_ + "/c/WILDCAT/ALLFILES.DAT";
  // The length is given because the first byte is zero and would end a C string at once. The 1Ah
  // and the CR LF pair would show any text-mode translation.
  const std::string bytes("\x00\x01\x1a\r\nend", 8);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  std::ifstream in(path, std::ios::binary);
  const std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(read, bytes);

  // A shorter second write replaces the whole content.
  ASSERT_TRUE(WriteFileBytes(path, "x"));
  EXPECT_EQ(std::filesystem::file_size(path), 1u);
}

TEST_F(BoardWriterFileTest, ReportsAFolderThatCannotBeMade) {
  ASSERT_TRUE(WriteFileBytes(dir_ + "/plain", "a file"));
  // "plain" is a regular file by now, so no folder can be created beneath it.
  EXPECT_FALSE(WriteFileBytes(dir_ + "/plain/under/X.DAT", "x"));
  EXPECT_FALSE(WriteFileBytes(dir_, "x"));  // a folder, not a file
}

}  // namespace
}  // namespace freshet
