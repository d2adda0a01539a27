// The layouts of MAKEWILD.DAT and ALLFILES.DAT, pinned by hand-written
// bytes: each fixture below is written out as hex, and what it decodes to is
// written out as it was worked out from those bytes. The board writer must
// build the same bytes from the same fields, so the readers, the writer and
// the layout constants cannot drift together.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/allfiles_format.h"
#include "bbs/file_database.h"
#include "bbs/makewild_format.h"
#include "board_writer/board_writer.h"
#include "common/coding.h"
#include "common/run_state.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

// A counted text as the record holds it, and its length byte.
struct Counted {
  std::string text;
  uint8_t length_byte = 0;
};
Counted CountedAt(std::string_view record, size_t offset, int maximum) {
  Counted counted;
  counted.text = std::string(
      ReadCountedText(record, offset, static_cast<size_t>(maximum), &counted.length_byte));
  return counted;
}

// A run of bytes written as hex pairs ("0A 5A 4D"), at an offset.
struct HexRun {
  size_t offset;
  const char* hex;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == ' ') continue;
    const int high = HexDigit(hex[i]);
    const int low = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : -1;
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "not a hex pair at " << i << " of \"" << hex << "\"";
      return bytes;
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
    ++i;
  }
  return bytes;
}

// `length` bytes: the runs, and zeros everywhere else.
std::string Fixture(size_t length, const std::vector<HexRun>& runs) {
  std::string bytes(length, '\0');
  for (const HexRun& run : runs) {
    const std::string run_bytes = FromHex(run.hex);
    if (run.offset + run_bytes.size() > length) {
      ADD_FAILURE() << "the run at " << run.offset << " does not fit";
      continue;
    }
    bytes.replace(run.offset, run_bytes.size(), run_bytes);
  }
  return bytes;
}

// --- MAKEWILD.DAT -------------------------------------------------------------

// A version 4 board: "The Riverside BBS", its files in C:\WILDCAT\, 200 file
// areas and 20 conferences.
const std::vector<HexRun> kMakewild4 = {
    // 0: version, 4 characters "4.10"
    {0, "04 34 2E 31 30"},
    // 99: board name, 17 characters "The Riverside BBS"
    {99, "11 54 68 65 20 52 69 76 65 72 73 69 64 65 20 42 42 53"},
    // 130: file database directory, 11 characters "C:\WILDCAT\"
    {130, "0B 43 3A 5C 57 49 4C 44 43 41 54 5C"},
    // 1105: maximum file areas 200; 1107: maximum conference 20
    {1105, "C8 00 14 00"},
};

// A version 3 board: "Old Mill Board", its files in D:\BBS\FILES\, 1000
// file areas and 3 conferences.
const std::vector<HexRun> kMakewild3 = {
    // 0: version, 4 characters "3.30"
    {0, "04 33 2E 33 30"},
    // 64: board name, 14 characters "Old Mill Board"
    {64, "0E 4F 6C 64 20 4D 69 6C 6C 20 42 6F 61 72 64"},
    // 95: file database directory, 13 characters "D:\BBS\FILES\"
    {95, "0D 44 3A 5C 42 42 53 5C 46 49 4C 45 53 5C"},
    // 801: maximum file areas 1000; 803: maximum conference 3
    {801, "E8 03 03 00"},
};

std::vector<HexRun> With(std::vector<HexRun> runs, std::vector<HexRun> more) {
  runs.insert(runs.end(), more.begin(), more.end());
  return runs;
}

struct MakewildCase {
  const char* name;
  std::vector<HexRun> runs;
  size_t length;  // the first `length` bytes of the block are handed to the decoder
  MakewildFields fields;
};

void PrintTo(const MakewildCase& c, std::ostream* os) {
  *os << c.name;
}

class MakewildFixtureTest : public ::testing::TestWithParam<MakewildCase> {};

TEST_P(MakewildFixtureTest, Decodes) {
  const MakewildCase& c = GetParam();
  const MakewildFields got = DecodeMakewild(Fixture(1280, c.runs).substr(0, c.length));
  EXPECT_EQ(got.version, c.fields.version);
  EXPECT_EQ(got.layout, c.fields.layout);
  EXPECT_EQ(got.board_name, c.fields.board_name);
  EXPECT_EQ(got.database_dir, c.fields.database_dir);
  EXPECT_EQ(got.max_file_areas, c.fields.max_file_areas);
  EXPECT_EQ(got.max_conference, c.fields.max_conference);
}

const MakewildFields kRiverside = {.version = "4.10",
                                   .layout = 4,
                                   .board_name = "The Riverside BBS",
                                   .database_dir = "C:\\WILDCAT\\",
                                   .max_file_areas = 200,
                                   .max_conference = 20};

const MakewildFields kOldMill = {.version = "3.30",
                                 .layout = 3,
                                 .board_name = "Old Mill Board",
                                 .database_dir = "D:\\BBS\\FILES\\",
                                 .max_file_areas = 1000,
                                 .max_conference = 3};

MakewildFields Changed(MakewildFields fields, void (*change)(MakewildFields&)) {
  change(fields);
  return fields;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MakewildFixtureTest,
    ::testing::Values(
        MakewildCase{"Version4", kMakewild4, 1280, kRiverside},
        MakewildCase{"Version3", kMakewild3, 1280, kOldMill},
        // 1105: 32761, one above the version 4 limit; 1107: 32760, the limit.
        MakewildCase{"Version4Limit", With(kMakewild4, {{1105, "F9 7F F8 7F"}}), 1280,
                     Changed(kRiverside,
                             [](MakewildFields& f) {
                               f.max_file_areas = 0;
                               f.max_conference = 32760;
                             })},
        // 801: 1000, the version 3 limit; 803: 1001, one above it.
        MakewildCase{"Version3Limit", With(kMakewild3, {{801, "E8 03 E9 03"}}), 1280,
                     Changed(kOldMill,
                             [](MakewildFields& f) {
                               f.max_file_areas = 1000;
                               f.max_conference = 0;
                             })},
        // 0: 4 characters "V3.1": no leading '4', but "3." in it.
        MakewildCase{"Version3AnywhereInTheText", With(kMakewild3, {{0, "04 56 33 2E 31"}}), 1280,
                     Changed(kOldMill, [](MakewildFields& f) { f.version = "V3.1"; })},
        // 0: 4 characters "43.0": a leading '4' wins.
        MakewildCase{"Version4BeforeVersion3", With(kMakewild4, {{0, "04 34 33 2E 30"}}), 1280,
                     Changed(kRiverside, [](MakewildFields& f) { f.version = "43.0"; })},
        // 0: 4 characters "5.00": neither layout, nothing else is read.
        MakewildCase{"OtherVersion", With(kMakewild4, {{0, "04 35 2E 30 30"}}), 1280,
                     MakewildFields{.version = "5.00",
                                    .layout = 0,
                                    .board_name = "",
                                    .database_dir = "",
                                    .max_file_areas = 0,
                                    .max_conference = 0}},
        // 0: 6 characters, one more than the room of 5: no version at all.
        MakewildCase{"VersionAboveItsRoom", With(kMakewild4, {{0, "06 34 2E 31 30 2E 31"}}), 1280,
                     MakewildFields{}},
        // 99: board name of 31, one more than its room of 30.
        MakewildCase{"BoardNameAboveItsRoom", With(kMakewild4, {{99, "1F"}}), 1280,
                     Changed(kRiverside, [](MakewildFields& f) { f.board_name = ""; })},
        // The block ends in the middle of the maximum conference (1107, 1108).
        MakewildCase{"BlockEndsInTheLastNumber", kMakewild4, 1108,
                     Changed(kRiverside, [](MakewildFields& f) { f.max_conference = 0; })},
        MakewildCase{"EmptyFile", {}, 0, MakewildFields{}}),
    [](const ::testing::TestParamInfo<MakewildCase>& info) { return info.param.name; });

TEST(MakewildFixture, TheWriterBuildsTheSameBytes) {
  MakewildSpec v4;
  v4.version_text = "4.10";
  v4.layout = 4;
  v4.board_name = "The Riverside BBS";
  v4.database_dir = "C:\\WILDCAT\\";
  v4.max_file_areas = 200;
  v4.max_conference = 20;
  EXPECT_EQ(BuildMakewild(v4), Fixture(1280, kMakewild4));

  MakewildSpec v3;
  v3.version_text = "3.30";
  v3.layout = 3;
  v3.board_name = "Old Mill Board";
  v3.database_dir = "D:\\BBS\\FILES\\";
  v3.max_file_areas = 1000;
  v3.max_conference = 3;
  EXPECT_EQ(BuildMakewild(v3), Fixture(1280, kMakewild3));

  v4.board_name_length_byte = 31;
  EXPECT_EQ(BuildMakewild(v4), Fixture(1280, With(kMakewild4, {{99, "1F"}})));
}

// --- ALLFILES.DAT -------------------------------------------------------------

constexpr size_t kRecordLength = 256;

// The header record: only the record length, 256, at 12.
const std::vector<HexRun> kHeader = {{12, "00 01"}};

// The cut-off day of the selection: 46360, 6 December 2026. Area 7 is
// excluded.
constexpr int32_t kCutoffDay = 46360;

struct RecordCase {
  const char* name;
  std::vector<HexRun> runs;
  FileRecordSpec spec;  // the same record for the writer
  const char* entry;    // "" when it is not selected
};

// Data records of 256 bytes, zero where no run is.
const RecordCase kRecords[] = {
    {"Listed",
     {
         {0, "00 00 00 00 00 D0 02 00"},           // 0: status 0; 4: size 184,320
         {8, "0A 5A 4D 4F 44 45 4D 2E 5A 49 50"},  // 8: name, 10 "ZMODEM.ZIP"
         {36, "22 B5"},                            // 36: upload day 46370, 16 Dec 2026
         {78,
          "16 5A 6D 6F 64 65 6D 20 70 72 6F 74"  // 78: description, 22
          " 6F 63 6F 6C 20 64 72 69 76 65 72"},  //     "Zmodem protocol driver"
         {158, "11 00 00 00 05 00"},             // 158: downloads 17; 162: area 5
     },
     {.size = 184320,
      .name = "ZMODEM.ZIP",
      .second_text = "",
      .upload_day = 46370,
      .description = "Zmodem protocol driver",
      .downloads = 17,
      .area = 5},
     "ZMODEM.ZIP    184,32012/16/26    17Zmodem protocol driver"},
    {"StatusOne",
     {
         {0, "01 00 00 00"},                          // status 1
         {8, "0B 53 54 41 54 55 53 31 2E 5A 49 50"},  // name, 11 "STATUS1.ZIP"
         {36, "22 B5"},                               // upload day 46370
         {162, "01 00"},                              // area 1
     },
     {.status = 1,
      .name = "STATUS1.ZIP",
      .second_text = "",
      .upload_day = 46370,
      .description = "",
      .area = 1},
     ""},
    {"StatusTopByte",
     {
         {0, "00 00 00 01"},                          // status 16,777,216
         {8, "0B 53 54 41 54 55 53 34 2E 5A 49 50"},  // name, 11 "STATUS4.ZIP"
         {36, "22 B5"},                               // upload day 46370
         {162, "01 00"},                              // area 1
     },
     {.status = 16777216,
      .name = "STATUS4.ZIP",
      .second_text = "",
      .upload_day = 46370,
      .description = "",
      .area = 1},
     ""},
    {"SecondText",
     {
         {8, "08 4C 49 53 54 2E 54 58 54"},  // name, 8 "LIST.TXT"
         {21, "07 4F 46 46 4C 49 4E 45"},    // 21: second text, 7 "OFFLINE"
         {36, "22 B5"},                      // upload day 46370
         {162, "01 00"},                     // area 1
     },
     {.name = "LIST.TXT",
      .second_text = "OFFLINE",
      .upload_day = 46370,
      .description = "",
      .area = 1},
     ""},
    {"ExcludedArea",
     {
         {8, "09 41 52 45 41 37 2E 5A 49 50"},  // name, 9 "AREA7.ZIP"
         {36, "22 B5"},                         // upload day 46370
         {162, "07 00"},                        // area 7
     },
     {.name = "AREA7.ZIP", .second_text = "", .upload_day = 46370, .description = "", .area = 7},
     ""},
    {"AreaOf1792",
     {
         {4, "87 D6 12 00"},                          // size 1,234,567
         {8, "0B 50 4B 5A 32 30 34 47 2E 45 58 45"},  // name, 11 "PKZ204G.EXE"
         {36, "19 B5"},                               // upload day 46361, 7 Dec 2026
         {78, "09 41 72 65 61 20 31 37 39 32"},       // description, 9 "Area 1792"
         {162, "00 07"},                              // area 1792, not 7
     },
     {.size = 1234567,
      .name = "PKZ204G.EXE",
      .second_text = "",
      .upload_day = 46361,
      .description = "Area 1792",
      .area = 1792},
     "PKZ204G.EXE 1,234,56712/07/26     0Area 1792"},
    {"NegativeSize",
     {
         {4, "EC FF FF FF"},                             // size -20
         {8, "0C 4E 45 47 41 54 49 56 45 2E 44 41 54"},  // name, 12 "NEGATIVE.DAT"
         {36, "22 B5"},                                  // upload day 46370
         {78, "06 41 20 66 69 6C 65"},                   // description, 6 "A file"
         {158, "E8 03 00 00 01 00"},                     // downloads 1000; area 1
     },
     {.size = -20,
      .name = "NEGATIVE.DAT",
      .second_text = "",
      .upload_day = 46370,
      .description = "A file",
      .downloads = 1000,
      .area = 1},
     "NEGATIVE.DAT        012/16/26 1,000A file"},
    {"MostDownloads",
     {
         {4, "E8 03 00 00"},                          // size 1000
         {8, "0B 50 4F 50 55 4C 41 52 2E 5A 49 50"},  // name, 11 "POPULAR.ZIP"
         {36, "22 B5"},                               // upload day 46370
         {78, "06 41 20 66 69 6C 65"},                // description, 6 "A file"
         {158, "FF FF 00 00 01 00"},                  // downloads 65535; area 1
     },
     {.size = 1000,
      .name = "POPULAR.ZIP",
      .second_text = "",
      .upload_day = 46370,
      .description = "A file",
      .downloads = 65535,
      .area = 1},
     "POPULAR.ZIP     1,00012/16/2665,535A file"},
    {"FullNameAndDescription",
     {
         {4, "40 9C 00 00"},                             // size 40,000
         {8, "0C 47 52 41 50 48 49 43 53 2E 47 49 46"},  // name, 12 "GRAPHICS.GIF"
         {36, "18 B5"},                                  // upload day 46360, the cut-off day
         {78,
          "4B"                                                // description, 75:
          " 4E 69 67 68 74 6C 79 20 62 75 6C 6C 65 74 69 6E"  // "Nightly bulletin"
          " 73 2C 20 66 69 6C 65 20 6C 69 73 74 73 2C 20 64"  // "s, file lists, d"
          " 6F 6F 72 20 67 61 6D 65 73 20 61 6E 64 20 75 74"  // "oor games and ut"
          " 69 6C 69 74 69 65 73 20 66 6F 72 20 74 68 65 20"  // "ilities for the "
          " 62 75 73 79 20 73 79 73 6F 70 2E"},               // "busy sysop."
         {158, "C8 00 00 00 40 9C"},  // downloads 200; area 40000, beyond the flags
     },
     {.size = 40000,
      .name = "GRAPHICS.GIF",
      .second_text = "",
      .upload_day = 46360,
      .description = "Nightly bulletins, file lists, door games and utilities for the busy sysop.",
      .downloads = 200,
      .area = 40000},
     "GRAPHICS.GIF   40,00012/06/26   200"
     "Nightly bulletins, file lists, door games and utilities for the busy sysop."},
    {"BeforeTheCutOffDay",
     {
         {8, "07 4F 4C 44 2E 5A 49 50"},  // name, 7 "OLD.ZIP"
         {36, "17 B5"},                   // upload day 46359, 5 Dec 2026
         {162, "01 00"},                  // area 1
     },
     {.name = "OLD.ZIP", .second_text = "", .upload_day = 46359, .description = "", .area = 1},
     ""},
    {"DescriptionAboveItsRoom",
     {
         {4, "88 13 00 00"},                                    // size 5,000
         {8, "0B 42 49 47 44 49 53 4B 2E 41 52 4A"},            // name, 11 "BIGDISK.ARJ"
         {36, "22 B5"},                                         // upload day 46370
         {78, "4C 42 69 67 20 64 69 73 6B 20 69 6D 61 67 65"},  // description, 76 (!)
         {158, "03 00 00 00 01 00"},                            // downloads 3; area 1
     },
     {.size = 5000,
      .name = "BIGDISK.ARJ",
      .second_text = "",
      .upload_day = 46370,
      .description = "Big disk image",
      .description_length_byte = 76,
      .downloads = 3,
      .area = 1},
     "BIGDISK.ARJ     5,00012/16/26     3"},
    {"NameAboveItsRoom",
     {
         {8, "0D 4E 41 4D 45 54 4F 4F 4C 4F 4E 47 21"},  // name, 13 (!) "NAMETOOLONG!"
         {36, "22 B5"},                                  // upload day 46370
         {162, "01 00"},                                 // area 1
     },
     {.name = "NAMETOOLONG!",
      .name_length_byte = 13,
      .second_text = "",
      .upload_day = 46370,
      .description = "",
      .area = 1},
     ""},
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

ExcludedAreas AreaSevenExcluded() {
  ExcludedAreas excluded{};
  excluded[7] = kAreaExcluded;
  return excluded;
}

class AllfilesRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(AllfilesRecordTest, SelectsAndLaysOutTheEntry) {
  const std::string record = Fixture(kRecordLength, GetParam().runs);
  EXPECT_EQ(SelectRecord(record, kCutoffDay, AreaSevenExcluded()), GetParam().entry);
}

TEST_P(AllfilesRecordTest, TheWriterBuildsTheSameBytes) {
  EXPECT_EQ(EncodeFileRecord(GetParam().spec, kRecordLength),
            Fixture(kRecordLength, GetParam().runs));
}

INSTANTIATE_TEST_SUITE_P(Records, AllfilesRecordTest, ::testing::ValuesIn(kRecords),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           return info.param.name;
                         });

TEST(AllfilesFixture, HeaderRecordLength) {
  const std::string header = Fixture(kRecordLength, kHeader);
  EXPECT_EQ(ReadFixed16(header, allfiles::kRecordLengthOffset), 256);
  EXPECT_EQ(EncodeAllfilesHeader(256, kRecordLength), header);
  // The 16 bytes that are read hold it.
  EXPECT_EQ(
      ReadFixed16(header.substr(0, allfiles::kHeaderReadLength), allfiles::kRecordLengthOffset),
      256);
}

// Every field of the first record, through the field decoders.
TEST(AllfilesFixture, FieldsOfARecord) {
  const std::string record = Fixture(kRecordLength, kRecords[0].runs);
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(record, allfiles::kStatusOffset)), 0);
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(record, allfiles::kSizeOffset)), 184320);
  EXPECT_EQ(CountedAt(record, allfiles::kNameOffset, allfiles::kNameMaximum).text, "ZMODEM.ZIP");
  EXPECT_EQ(
      CountedAt(record, allfiles::kSecondTextOffset, allfiles::kSecondTextMaximum).length_byte, 0);
  EXPECT_EQ(ReadFixed16(record, allfiles::kUploadDayOffset), 46370);
  EXPECT_EQ(CountedAt(record, allfiles::kDescriptionOffset, allfiles::kDescriptionMaximum).text,
            "Zmodem protocol driver");
  EXPECT_EQ(ReadFixed16(record, allfiles::kDownloadsOffset), 17);
  EXPECT_EQ(ReadFixed16(record, allfiles::kAreaOffset), 5);

  const std::string second = Fixture(kRecordLength, kRecords[3].runs);
  const Counted second_text =
      CountedAt(second, allfiles::kSecondTextOffset, allfiles::kSecondTextMaximum);
  EXPECT_EQ(second_text.text, "OFFLINE");
  EXPECT_EQ(second_text.length_byte, 7);

  const std::string negative = Fixture(kRecordLength, kRecords[6].runs);
  // The record holds -20; the listings show it as 0 (see the scan's tests).
  EXPECT_EQ(static_cast<int32_t>(ReadFixed32(negative, allfiles::kSizeOffset)), -20);
  EXPECT_EQ(ReadFixed16(negative, allfiles::kDownloadsOffset), 1000);
}

// The fixtures as a board's own files: the whole run reads them as above.
TEST(BoardFixture, ARunListsTheSelectedRecords) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14", "EXCLUDE=7"});
  board.dir.Write("c/WILDCAT/MAKEWILD.DAT", Fixture(1280, kMakewild4));
  std::string allfiles = Fixture(kRecordLength, kHeader);
  for (const RecordCase& c : kRecords) allfiles += Fixture(kRecordLength, c.runs);
  board.dir.Write("c/WILDCAT/ALLFILES.DAT", allfiles);
  ASSERT_EQ(board.Run(), 0) << board.host.output;

  const std::string bulletin = board.Bulletin("NEW.TXT");
  EXPECT_NE(bulletin.find("\xBA The Riverside BBS \xBA"), std::string::npos);
  EXPECT_NE(bulletin.find("Listing Of Files Uploaded Since 12/06/26"), std::string::npos);
  for (const RecordCase& c : kRecords) {
    const std::string name = c.spec.name;
    const std::string listed = (name + std::string(12 - name.size(), ' ')) + " Size: ";
    EXPECT_EQ(bulletin.find(listed) != std::string::npos, c.entry[0] != '\0') << c.name;
  }
}

}  // namespace
}  // namespace freshet
