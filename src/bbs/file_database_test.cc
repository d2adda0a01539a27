/*
 * Checks the scan of ALLFILES.DAT at three levels. SelectRecord gets single encoded records, with
 * its result compared to the exact entry text. Whole runs of the program on an in-memory board are
 * judged by exit code, screen rows and bulletin. ScanFileDatabase is also called directly on a
 * hand-built machine and store, so that its counters can be read. The direct test has to allocate
 * the upload store and open the database before it scans, steps that the whole runs leave to the
 * program.
 */
#include "bbs/file_database.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "common/blanks.h"
#include "dos/dos_machine.h"
#include "dos/dos_memory.h"
#include "dos/dos_services.h"
#include "dos/file_handles.h"
#include "dos/record_store.h"
#include "testing/memory_host.h"
#include "testing/test_board.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// One row of the selection table: a record to encode and the exact entry expected from it. The
// name becomes the suffix of the test's name, so it has to be unique and made of letters and
// digits.
struct SelectCase {
  const char* name;
  FileRecordSpec record;
  const char* entry;  // nullptr: not selected
};

// Takes the record by value, so a case changes its own copy and kBase stays as it is for the other
// rows. The change is a plain function pointer, which a lambda converts to only if it captures
// nothing.
FileRecordSpec With(FileRecordSpec r, void (*change)(FileRecordSpec&)) {
  change(r);
  return r;
}

// A record that passes every selection rule, so a row that changes one field shows the effect of
// that field alone. Its upload day, 46370, is ten days after the cut-off day used in the test.
const FileRecordSpec kBase = [] {
  FileRecordSpec r = NewUpload("ZMODEM.ZIP", 46370, "Zmodem driver");
  r.size = 1234567;
  r.downloads = 1000;
  r.area = 5;
  return r;
}();

class SelectRecordTest : public ::testing::TestWithParam<SelectCase> {};

// The expected texts fix the columns of an entry: 12 characters of name, 9 of size, 8 of date, 6
// of downloads, then the description. Nothing separates the columns, which is why "1,234,567" runs
// straight into "12/16/26".
TEST_P(SelectRecordTest, SelectionAndLayout) {
  ExcludedAreas excluded{};
  // A flag other than 0 excludes the area whose number is the index. Area 5, used by kBase, stays
  // clear, so only the row that moves the record to area 50 meets a set flag.
  excluded[50] = 255;
  excluded[7] = 255;
  std::string record = EncodeFileRecord(GetParam().record, 256);
  std::string entry = SelectRecord(record, 46360, excluded);
  // The null pointer needs its own branch, because comparing a std::string with a null character
  // pointer is undefined. A record that is not selected yields the empty text.
  if (GetParam().entry == nullptr) {
    EXPECT_EQ(entry, "");
  } else {
    EXPECT_EQ(entry, GetParam().entry);
  }
}

// Rows come in pairs around the limits: day 46360 is selected and 46359 is not. A size keeps its
// last seven digits, so 10000000 shows as 0,000,000 and 2147483647 as 7,483,647, while a negative
// size shows as 0. A bad name length rejects the record, but a description length of 0 or 76 only
// leaves the description empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectRecordTest,
    ::testing::Values(
        SelectCase{"Selected", kBase, "ZMODEM.ZIP  1,234,56712/16/26 1,000Zmodem driver"},
        SelectCase{"StatusOne", With(kBase, [](FileRecordSpec& r) { r.status = 1; }), nullptr},
        SelectCase{"StatusMinusOne", With(kBase, [](FileRecordSpec& r) { r.status = -1; }),
                   nullptr},
        SelectCase{"StatusHighByte", With(kBase, [](FileRecordSpec& r) { r.status = 1 << 24; }),
                   nullptr},
        SelectCase{"NameLengthZero", With(kBase, [](FileRecordSpec& r) { r.name_length_byte = 0; }),
                   nullptr},
        SelectCase{"NameLengthThirteen",
                   With(kBase, [](FileRecordSpec& r) { r.name_length_byte = 13; }), nullptr},
        SelectCase{"SecondText", With(kBase, [](FileRecordSpec& r) { r.second_text = "X"; }),
                   nullptr},
        SelectCase{"SecondTextByteAboveMaximum",
                   With(kBase, [](FileRecordSpec& r) { r.second_length_byte = 15; }), nullptr},
        SelectCase{"OnTheCutOffDay", With(kBase, [](FileRecordSpec& r) { r.upload_day = 46360; }),
                   "ZMODEM.ZIP  1,234,56712/06/26 1,000Zmodem driver"},
        SelectCase{"DayBefore", With(kBase, [](FileRecordSpec& r) { r.upload_day = 46359; }),
                   nullptr},
        SelectCase{"ExcludedArea", With(kBase, [](FileRecordSpec& r) { r.area = 50; }), nullptr},
        SelectCase{"AreaZeroNeverExcluded", With(kBase, [](FileRecordSpec& r) { r.area = 0; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000Zmodem driver"},
        SelectCase{"AreaPastTheFlags", With(kBase, [](FileRecordSpec& r) { r.area = 40000; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000Zmodem driver"},
        SelectCase{"DescriptionLengthZero",
                   With(kBase, [](FileRecordSpec& r) { r.description_length_byte = 0; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000"},
        SelectCase{"DescriptionLength76",
                   With(kBase, [](FileRecordSpec& r) { r.description_length_byte = 76; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000"},
        SelectCase{"TenMillion", With(kBase, [](FileRecordSpec& r) { r.size = 10000000; }),
                   "ZMODEM.ZIP  0,000,00012/16/26 1,000Zmodem driver"},
        SelectCase{"MostNegativeSize",
                   With(kBase, [](FileRecordSpec& r) { r.size = -2147483647 - 1; }),
                   "ZMODEM.ZIP          012/16/26 1,000Zmodem driver"},
        SelectCase{"LargestSize", With(kBase, [](FileRecordSpec& r) { r.size = 2147483647; }),
                   "ZMODEM.ZIP  7,483,64712/16/26 1,000Zmodem driver"},
        SelectCase{"NegativeSize", With(kBase, [](FileRecordSpec& r) { r.size = -5; }),
                   "ZMODEM.ZIP          012/16/26 1,000Zmodem driver"},
        // An uploader's CR, LF and Ctrl-Z are blanks; every other byte is as
        // stored.
        SelectCase{"LineBreaksInTheDescription",
                   With(kBase, [](FileRecordSpec& r) { r.description = "One\r\n@CLS@\r\nTwo"; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000One  @CLS@  Two"},
        SelectCase{"CtrlZInTheDescription",
                   With(kBase, [](FileRecordSpec& r) { r.description = "Cut\x1Ahere"; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000Cut here"},
        SelectCase{"LineBreaksInTheName",
                   With(kBase, [](FileRecordSpec& r) { r.name = "A\rB\nC\x1A.ZIP"; }),
                   "A B C .ZIP  1,234,56712/16/26 1,000Zmodem driver"},
        SelectCase{"OtherControlBytesKept",
                   With(kBase, [](FileRecordSpec& r) { r.description = "Tab\tEsc\x1B\x07"; }),
                   "ZMODEM.ZIP  1,234,56712/16/26 1,000Tab\tEsc\x1B\x07"},
        SelectCase{"LargestCounts",
                   With(kBase,
                        [](FileRecordSpec& r) {
                          // 65,535 fills the six download columns exactly, so no blank is left
                          // between it and the date.
                          r.downloads = 65535;
                          // The largest day passes the cut-off test but is shown as 00/00/00, so
                          // the record is listed even without a real date.
                          r.upload_day = 65535;
                        }),
                   "ZMODEM.ZIP  1,234,56700/00/0065,535Zmodem driver"}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

// Upload entries in the bulletin.
int Listed(const std::string& bulletin) {
  int n = 0;
  // Each listed upload carries this label once, so counting labels counts uploads. That holds only
  // while no description in the test contains the same text.
  for (size_t at = bulletin.find(" Size: "); at != std::string::npos;
       at = bulletin.find(" Size: ", at + 1)) {
    ++n;
  }
  return n;
}

class ScanTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh board. The DOS path in OUTFILE is the file that the tests
  // look up as c/BBS/DISP/NEW.TXT.
  void SetUp() override { board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"}); }
  void ExpectCompleteHeadOnly() {
    EXPECT_EQ(board_.Row(12), FramedRow("Output file is complete."));
    EXPECT_EQ(board_.Bulletin("NEW.TXT"), PlainBulletinHead("12/06/26"));
  }
  // The scan found a record length that it cannot read: the report names the
  // step alone, and no bulletin is written.
  void ExpectScanRefused() {
    EXPECT_EQ(board_.Row(20), FramedRow("ERROR -- first pass: ALLFILES.DAT"));
    EXPECT_EQ(board_.Row(21), FramedRow(""));
    EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.TXT"));
  }
  TestBoard board_{TestBoard::Storage::kMemory};
};

// However an uploader breaks the lines of a description, each upload keeps
// its three lines and the bulletin its end.
TEST_F(ScanTest, UploaderLineBreaksAddNoLinesToABulletin) {
  // The first description would put @CLS@ on a line of its own and end in Ctrl-Z if its bytes
  // reached the bulletin unchanged.
  board_.WriteAllfiles({NewUpload("A.ZIP", 46374, "First line\r\n@CLS@\r\n\x1A"),
                        NewUpload("B.ZIP", 46374, "Plain")});
  ASSERT_EQ(board_.Run(), 0);
  const std::string bulletin = board_.Bulletin("NEW.TXT");
  const std::vector<std::string> head = PlainBulletinHeadLines("12/06/26");
  // Two uploads of three lines each on top of the head. A line break that survived from the
  // description would raise the count.
  EXPECT_EQ(CountLines(bulletin), static_cast<int>(head.size()) + 2 * 3);
  EXPECT_EQ(bulletin.find("\r\n@CLS@\r\n"), std::string::npos);
  EXPECT_EQ(bulletin.find('\x1A'), std::string::npos);
  // CR and LF become one blank each, hence the two blanks before @CLS@.
  EXPECT_NE(bulletin.find("| First line  @CLS@"), std::string::npos);
  EXPECT_NE(bulletin.find("B.ZIP"), std::string::npos);
}

TEST_F(ScanTest, EmptyAndShortFilesListNothing) {
  // The files hold 0, 3 and 256 bytes. The first two are too short to hold a record length, yet
  // the run still succeeds; the third has a valid length and no record after it.
  for (const std::string& bytes :
       {std::string(), std::string("\x01\x02\x03", 3), EncodeAllfilesHeader(256, 256)}) {
    SCOPED_TRACE(bytes.size());
    board_.Write("c/WILDCAT/ALLFILES.DAT", bytes);
    ASSERT_EQ(board_.Run(), 0) << board_.host.output;
    ExpectCompleteHeadOnly();
  }
}

TEST_F(ScanTest, RecordLengthsThatCannotBeRead) {
  // 163 and 32768 lie directly outside the accepted range of 164 to 32767; 0 and 65535 are the
  // ends of the 16-bit field.
  for (uint16_t length : {0, 163, 32768, 65535}) {
    SCOPED_TRACE(length);
    board_.Write("c/WILDCAT/ALLFILES.DAT", EncodeAllfilesHeader(length, 16));
    EXPECT_EQ(board_.Run(), 1);
    ExpectScanRefused();
  }
}

TEST_F(ScanTest, OtherRecordLengthsAndAPartialLastRecord) {
  // 164 and 32767 are the two ends of the accepted range, so both limits are shown to be
  // inclusive.
  for (uint16_t length : {164, 200, 1000, 32767}) {
    SCOPED_TRACE(length);
    AllfilesSpec spec;
    spec.record_length = length;
    spec.records = {NewUpload("A.ZIP"), NewUpload("B.ZIP")};
    // Leaves 100 bytes after the last whole record, fewer than even the shortest length here. The
    // count of 2 below shows that they are not taken for a third upload.
    spec.partial_tail = 100;
    board_.WriteAllfiles(spec);
    ASSERT_EQ(board_.Run(), 0);
    std::string bulletin = board_.Bulletin("NEW.TXT");
    EXPECT_EQ(Listed(bulletin), 2);
    // The line breaks on both sides pin the whole line, so a stray character before the name or
    // after the description fails the test.
    EXPECT_NE(bulletin.find("\r\nA.ZIP        Size:     1,000 | A file\r\n"), std::string::npos);
    EXPECT_NE(bulletin.find("\r\nB.ZIP        Size:     1,000 | A file\r\n"), std::string::npos);
  }
}

TEST_F(ScanTest, MissingDatabase) {
  // The assertion shows that the board came with a database, so its absence is the doing of this
  // test.
  ASSERT_TRUE(board_.Remove("c/WILDCAT/ALLFILES.DAT"));
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_EQ(board_.Row(22), FramedRow("ECode error: 258, Element: 1"));
  EXPECT_TRUE(board_.host.waits.empty());
  EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.TXT"));
}

TEST_F(ScanTest, FullStoreEndsTheScanAndListsWhatItHolds) {
  // A heap of 100,000 bytes: capacity 801, but one text block of 30,192
  // bytes, which holds 794 entries of 35 characters (38 bytes each).
  board_.host.env["FRESHET_HEAP"] = "100000";
  // 900 uploads exceed both the 801 elements and the 794 entries that fit. Empty descriptions keep
  // each entry at the 35 characters of its fixed columns.
  std::vector<FileRecordSpec> records;
  for (int i = 0; i < 900; ++i)
    records.push_back(NewUpload(std::string("F") + std::to_string(i), kTestToday, ""));
  board_.WriteAllfiles(records);
  ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  // 794 entries take 794 * 38 = 30,172 of the 30,192 bytes; one more would need 30,210. The text
  // block therefore fills before the elements run out, and the run still ends with 0.
  EXPECT_EQ(Listed(board_.Bulletin("NEW.TXT")), 794);
}

// Random bytes as ALLFILES.DAT: the run ends as the record length in the
// header says, never in a fault. The header is read into a buffer of blanks,
// so a file too short to hold the length reads it from blanks: 2020h, 8224.
TEST_F(ScanTest, RandomBytesEndAsTheRecordLengthSays) {
  // A fixed seed gives the same files on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  int completed = 0, refused = 0;
  for (int round = 0; round < 20; ++round) {
    std::string bytes(random() % 5000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Purely random lengths would often be refused, so even rounds with enough bytes get a valid
    // one, from 164 in round 0 to 182 in round 18.
    if (round % 2 == 0 && bytes.size() > 14) {
      bytes[12] = static_cast<char>(164 + round);
      bytes[13] = 0;
    }
    // Repeats the program's own reading of the header, 16 bytes over blanks, to predict how the
    // run must end.
    std::string header = bytes.substr(0, 16);
    header.resize(16, ' ');
    const int length = static_cast<uint8_t>(header[12]) | (static_cast<uint8_t>(header[13]) << 8);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) +
                 " bytes, record length " + std::to_string(length));
    // A bulletin left by an earlier completed round would make ExpectScanRefused fail. In the
    // first round there is nothing to remove, so the result is ignored.
    board_.Remove("c/BBS/DISP/NEW.TXT");
    board_.Write("c/WILDCAT/ALLFILES.DAT", bytes);
    if (length >= 164 && length <= 32767) {
      ++completed;
      ASSERT_EQ(board_.Run(), 0) << board_.host.output;
      // A record of random bytes has a status other than 0.
      ExpectCompleteHeadOnly();
    } else {
      ++refused;
      ASSERT_EQ(board_.Run(), 1) << board_.host.output;
      ExpectScanRefused();
    }
  }
  // Both ends were reached.
  EXPECT_GE(completed, 10);
  EXPECT_GE(refused, 1);
}

// The scan looks at a window's records in batches, their upload days first:
// a recent record at either end of a batch or a window, or one that crosses
// from one window into the next, is listed in its place all the same, and
// every record counts as read. A scan that stops storing at the store's
// capacity reads on to the end and counts the uploads left out.
TEST(ScanBatches, EveryRecordCountsWhereverItLies) {
  // Capacity 0 stands for the largest store. Capacity 9 is below the number of recent records, at
  // least ten of which are distinct, so some uploads must be left out.
  for (uint16_t length : {256, 300}) {
    for (int32_t capacity : {0, 9}) {
      SCOPED_TRACE(std::to_string(length) + "-byte records, capacity " +
                   (capacity == 0 ? std::string("the store's") : std::to_string(capacity)));
      // Past two windows of the read-ahead, so that records lie on both
      // sides of their borders.
      const int32_t count = static_cast<int32_t>(2 * FileHandles::kMapWindow / length + 700);
      // The header takes one record length, so record k starts at (k + 1) * length. Record
      // window_border - 1 thus starts at or shortly before file offset kMapWindow and ends beyond
      // it.
      const int32_t window_border = static_cast<int32_t>(FileHandles::kMapWindow / length);
      // A set, because the window border may coincide with one of the fixed numbers. Later checks
      // use names.size(), which stays right in either case.
      const std::set<int32_t> recent = {0,
                                        1,
                                        254,
                                        255,
                                        256,
                                        257,
                                        511,
                                        512,
                                        window_border - 1,
                                        window_border,
                                        window_border + 1,
                                        count - 2,
                                        count - 1};
      std::vector<std::string> names;
      std::string bytes = EncodeAllfilesHeader(length, length);
      for (int32_t k = 0; k < count; ++k) {
        // Names are collected in file order, the order in which the stored elements must come
        // back. The other records are 100 days old and fall before the cut-off of 14 days.
        if (recent.count(k) != 0) {
          names.push_back("R" + std::to_string(k) + ".ZIP");
          bytes += EncodeFileRecord(NewUpload(names.back(), kTestToday, "New"), length);
        } else {
          bytes += EncodeFileRecord(NewUpload("OLD.ZIP", kTestToday - 100, "Old"), length);
        }
      }
      MemoryHost files;
      files.WriteFile("/board/c/WILDCAT/ALLFILES.DAT", bytes);
      TestHost host(&files);
      host.env["FRESHET_DRIVES"] = "C=/board/c";
      DosMachine machine(host, host);
      DosServices dos(machine);
      DosMemory memory(kMaximumStoreParagraphs);
      RecordStore store(memory);
      UploadList uploads;
      uploads.store_capacity = capacity == 0 ? kMaximumElementSlots - 1 : capacity;
      int16_t number = kUploadStore, code = 0;
      // One paragraph less than the whole memory given to DosMemory.
      int32_t size = kMaximumStoreParagraphs * kParagraphBytes - kParagraphBytes;
      int32_t slots = uploads.store_capacity;
      store.StoreAllocate(number, size, slots, code);
      ASSERT_EQ(code, kStoreOk);
      BoardFiles board;
      board.file_database_dir = "C:\\WILDCAT\\";
      // Must come before the scan, which reads through the handle that this call leaves in board.
      ASSERT_TRUE(OpenFileDatabase(dos, board).ok());
      Settings settings;
      settings.cutoff_day = kTestToday - 14;
      ASSERT_TRUE(ScanFileDatabase(dos, store, settings, board, uploads).ok());

      // Holds for both capacities: a full store stops the storing, not the reading.
      EXPECT_EQ(uploads.records_read, count);
      const int32_t stored = capacity == 0 ? static_cast<int32_t>(names.size()) : capacity;
      EXPECT_EQ(uploads.stored, stored);
      EXPECT_EQ(uploads.left_out, static_cast<int64_t>(names.size()) - stored);
      for (int32_t element = 1; element <= uploads.stored; ++element) {
        std::string_view entry;
        int16_t which = kUploadStore;
        int32_t at = element;
        store.StoreView(which, at, entry, code);
        ASSERT_EQ(code, kStoreOk);
        // Elements count from 1 and names from 0. The first 12 characters are the name column,
        // padded with blanks that have to go before the comparison.
        EXPECT_EQ(TrimTrailingBlanks(std::string(entry.substr(0, 12))),
                  names[static_cast<size_t>(element - 1)]);
      }
    }
  }
}

}  // namespace
}  // namespace freshet
