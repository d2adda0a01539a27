#include "dos/record_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/coding.h"
#include "dos/dos_memory.h"
#include "testing/record_store_fixture.h"

namespace freshet {
namespace {

using namespace store_layout;

// --- Creation ----------------------------------------------------------------

struct AllocateCase {
  const char* what;
  int32_t size;
  int32_t count;
  int16_t code;
  int32_t size_out;          // the free text bytes, when code is 0
  uint32_t paragraphs_held;  // by the slot afterwards
};

class StoreAllocateTest : public RecordStoreTest,
                          public ::testing::WithParamInterface<AllocateCase> {};

TEST_P(StoreAllocateTest, SizesCountsAndCodes) {
  const AllocateCase& c = GetParam();
  const uint32_t free_before = memory_.free_paragraphs();
  int32_t size_out = 0;
  EXPECT_EQ(Allocate(2, c.size, c.count, &size_out), c.code);
  if (c.code == kStoreOk) {
    EXPECT_EQ(size_out, c.size_out);
  }
  EXPECT_EQ(store_.StoreParagraphs(2), c.paragraphs_held);
  EXPECT_EQ(memory_.free_paragraphs(), free_before - c.paragraphs_held);
  EXPECT_EQ(store_.StoreBytes(2) != nullptr, c.code == kStoreOk);
  EXPECT_EQ(Release(2), kStoreOk);
  EXPECT_EQ(memory_.free_paragraphs(), free_before);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StoreAllocateTest,
    ::testing::Values(
        AllocateCase{"size 0", 0, 10, kStoreSizeZero, 0, 0},
        // 65,535 paragraphs: the first block at paragraph 4095, then 15 full blocks.
        AllocateCase{"largest store", 1048560, 13049, kStoreOk, 15 * 65525, 65535},
        AllocateCase{"count 13,050", 1048560, 13050, kStoreTooManyElements, 0, 65535},
        AllocateCase{"negative count", 1000, -1, kStoreTooManyElements, 0, 63},
        // 64 KB: index and work area of 65,506 bytes, one 1-paragraph block.
        AllocateCase{"count 13,049 in 64 KB", 65536, 13049, kStoreOk, 6, 4096},
        AllocateCase{"index does not fit", 1248, 200, kStoreTooManyElements, 0, 78},
        // 1,261 bytes of index fit in 1,264, but leave no paragraph for text.
        AllocateCase{"index just fits", 1264, 200, kStoreOk, 0, 79},
        AllocateCase{"one short block", 1000, 3, kStoreOk, 710, 63},
        AllocateCase{"full block and a short one", 70000, 0, kStoreOk, 65525 + 4182, 4375},
        // Sizes above 1,048,560 bytes never make a store.
        AllocateCase{"above one DOS block", 1048576, 100, kStoreTooManyElements, 0, 65536}),
    [](const ::testing::TestParamInfo<AllocateCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

TEST_F(RecordStoreTest, OperationAndStoreNumberChecks) {
  int16_t operation = 2;
  int16_t store = 1;
  int32_t size = 1000;
  int32_t count = 5;
  int16_t code = 99;
  store_.StoreMemory(operation, store, size, count, code);
  EXPECT_EQ(code, kStoreBadOperation);
  EXPECT_EQ(Allocate(20, 1000, 5), kStoreBadOperation);
  EXPECT_EQ(Allocate(-1, 1000, 5), kStoreBadOperation);
  EXPECT_EQ(Allocate(20, 0, 5), kStoreSizeZero);  // size is looked at first
  EXPECT_EQ(Release(20), kStoreBadOperation);
  EXPECT_EQ(memory_.free_paragraphs(), 200000u);
  // Operation 1 and 3 through the one entry point.
  operation = kStoreOperationAllocate;
  store_.StoreMemory(operation, store, size, count, code);
  EXPECT_EQ(code, kStoreOk);
  operation = kStoreOperationRelease;
  store_.StoreMemory(operation, store, size, count, code);
  EXPECT_EQ(code, kStoreOk);
  EXPECT_EQ(memory_.free_paragraphs(), 200000u);
}

TEST_F(RecordStoreTest, RefusedMemoryReportsLargestBlock) {
  DosMemory small(100);
  RecordStore store(small);
  int16_t number = 1;
  int32_t size = 16 * 200;
  int32_t count = 5;
  int16_t code = 99;
  store.StoreAllocate(number, size, count, code);
  EXPECT_EQ(code, kStoreMemoryRefused);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(store.StoreParagraphs(1), 0u);
  int32_t element = 1;
  store.StorePut(number, element, "X", code);
  EXPECT_EQ(code, kStoreNotCreated);
}

// The program's default heap: 600,000 bytes less the 64 KB it keeps.
TEST_F(RecordStoreTest, DefaultHeapStoreAndHowManyUploadsFit) {
  const int32_t avail = 600000 - 65536;
  const int32_t capacity = (avail + 21) / 43;
  ASSERT_EQ(capacity, 12429);
  int32_t size = 0;
  ASSERT_EQ(Allocate(1, avail, capacity, &size), kStoreOk);
  // 33,404 paragraphs; the first block at paragraph 3,901; 7 full blocks and
  // one of 831 paragraphs.
  EXPECT_EQ(size, 7 * 65525 + 831 * 16 - 10);
  EXPECT_EQ(store_.StoreParagraphs(1), 33404u);

  std::mt19937 rng(1994);
  std::vector<std::string> stored;
  std::string line;
  int16_t code = kStoreOk;
  int64_t record_bytes = 0;
  for (int32_t e = 1; e <= capacity; ++e) {
    line = UploadLine(rng, UploadName(rng));
    ASSERT_GE(line.size(), 35u);
    ASSERT_LE(line.size(), 110u);
    code = Put(1, e, line);
    if (code != kStoreOk) break;
    stored.push_back(line);
    record_bytes += static_cast<int64_t>(line.size()) + 3;
  }
  // The text area fills well before the capacity is reached.
  ASSERT_EQ(code, kStoreFull);
  EXPECT_GT(stored.size(), 6000u);
  EXPECT_LT(stored.size(), 6400u);
  RecordProperty("uploads_stored", static_cast<int>(stored.size()));
  std::printf("default heap: %zu uploads stored of capacity %d\n", stored.size(), capacity);

  // No block has room for the refused line, and every byte is accounted for.
  const ZeroedBytes& bytes = Bytes(1);
  int64_t free_total = 0;
  for (uint32_t b = 0; b < 8; ++b) {
    const uint16_t free = U16(bytes, (3901 + 4096 * b) * 16 + kHeaderFree);
    EXPECT_LE(free, line.size() + 3) << "block " << b;
    free_total += free;
  }
  EXPECT_EQ(free_total + record_bytes, size);
  for (size_t i = 0; i < stored.size(); i += 97) {
    EXPECT_EQ(Text(1, static_cast<int32_t>(i + 1)), stored[i]);
  }
}

// A capacity far beyond the index limit from a huge heap is refused by the
// count check before any bytes are set aside for the store.
TEST_F(RecordStoreTest, HugeHeapCapacityGivesSevenWithoutBytes) {
  DosMemory huge(0xFFFFFFF0u);
  RecordStore store(huge);
  struct Case {
    int32_t size;
    int32_t count;
  };
  for (const Case& c : {Case{44988 * 43, 44988}, Case{2000000000, 46511627}}) {
    int16_t number = 1;
    int32_t size = c.size;
    int32_t count = c.count;
    int16_t code = 99;
    store.StoreAllocate(number, size, count, code);
    EXPECT_EQ(code, kStoreTooManyElements);
    const uint32_t paragraphs = static_cast<uint32_t>((int64_t{c.size} + 15) / 16);
    EXPECT_EQ(store.StoreParagraphs(1), paragraphs);
    EXPECT_EQ(huge.free_paragraphs(), 0xFFFFFFF0u - paragraphs);
    EXPECT_EQ(store.StoreBytes(1), nullptr);
    int32_t element = 1;
    store.StorePut(number, element, "X", code);
    EXPECT_EQ(code, kStoreNotCreated);
    store.StoreRelease(number, code);
    EXPECT_EQ(code, kStoreOk);
    EXPECT_EQ(huge.free_paragraphs(), 0xFFFFFFF0u);
  }
}

TEST_F(RecordStoreTest, ReusingASlotWithMoreAndWithLessMemory) {
  int32_t size = 0;
  ASSERT_EQ(Allocate(3, 100000, 50, &size), kStoreOk);
  ASSERT_EQ(Put(3, 1, "FIRST.ZIP"), kStoreOk);
  const uint32_t held = store_.StoreParagraphs(3);
  const uint32_t free_paragraphs = memory_.free_paragraphs();

  // Less asked for: the store is emptied in place and keeps all its memory.
  int32_t rebuilt = 0;
  ASSERT_EQ(Allocate(3, 50000, 20, &rebuilt), kStoreOk);
  EXPECT_EQ(store_.StoreParagraphs(3), held);
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs);
  EXPECT_GT(rebuilt, size);  // a smaller index leaves more text room in the same memory
  EXPECT_EQ(Text(3, 1), "");
  EXPECT_EQ(Put(3, 21, "X"), kStoreBadElement);  // now elements 0 to 20 only
  ASSERT_EQ(Put(3, 2, "SECOND.ZIP"), kStoreOk);

  // More asked for: refused, and the store is as it was.
  int32_t asked = 200000;
  EXPECT_EQ(Allocate(3, asked, 20, &asked), kStoreMemoryRefused);
  EXPECT_EQ(asked, 200000);
  EXPECT_EQ(Text(3, 2), "SECOND.ZIP");
  EXPECT_EQ(store_.StoreParagraphs(3), held);
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs);

  // A code 7 keeps the memory but leaves no store; a later creation that
  // fits uses that memory again.
  EXPECT_EQ(Allocate(3, 1000, 20000), kStoreTooManyElements);
  EXPECT_EQ(store_.StoreParagraphs(3), held);
  EXPECT_EQ(Put(3, 2, "X"), kStoreNotCreated);
  EXPECT_EQ(Allocate(3, 1000, 5), kStoreOk);
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs);
  EXPECT_EQ(Release(3), kStoreOk);
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs + held);
}

TEST_F(RecordStoreTest, ReleaseRefusedKeepsTheStore) {
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  ASSERT_EQ(Put(1, 4, "KEPT.ARJ"), kStoreOk);
  const uint32_t free_paragraphs = memory_.free_paragraphs();
  memory_.set_refuse_release(true);
  EXPECT_EQ(Release(1), kStoreReleaseRefused);
  EXPECT_EQ(Text(1, 4), "KEPT.ARJ");
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs);
  memory_.set_refuse_release(false);
  EXPECT_EQ(Release(1), kStoreOk);
  EXPECT_EQ(memory_.free_paragraphs(), free_paragraphs + 313);
  EXPECT_EQ(Release(1), kStoreOk);  // an empty slot
  EXPECT_EQ(Release(1), kStoreOk);
  EXPECT_EQ(Put(1, 4, "X"), kStoreNotCreated);
}

// --- Layout --------------------------------------------------------------------

TEST_F(RecordStoreTest, LayoutOfASmallStore) {
  // 1,000 bytes: 63 paragraphs. Index and work area 4 * 5 + 256 = 276 bytes,
  // cleared as 139 words (278 bytes): the block begins at byte 288.
  ASSERT_EQ(Allocate(1, 1000, 3), kStoreOk);
  ASSERT_EQ(Put(1, 2, "HELLO"), kStoreOk);
  ASSERT_EQ(Put(1, 3, "AB"), kStoreOk);
  const ZeroedBytes& bytes = Bytes(1);
  ASSERT_EQ(bytes.size(), 1008u);
  const size_t block = 288;
  EXPECT_EQ(U16(bytes, block + kHeaderSize), 720);
  EXPECT_EQ(U16(bytes, block + kHeaderFree), 710 - 8 - 5);
  EXPECT_EQ(U16(bytes, block + kHeaderNext), 0);
  EXPECT_EQ(bytes[block + kHeaderHoles], 0);
  // Index entries: element 2 at byte 10, element 3 at byte 15.
  EXPECT_EQ(ZeroedBytes(bytes.begin() + 10, bytes.begin() + 20),
            (ZeroedBytes{0, 13, 0, 5, 0, 0, 21, 0, 2, 0}));
  EXPECT_EQ(ZeroedBytes(bytes.begin(), bytes.begin() + 10), ZeroedBytes(10, 0));
  // Records: state, link (the entry's byte position), characters.
  EXPECT_EQ(ZeroedBytes(bytes.begin() + block + 10, bytes.begin() + block + 23),
            (ZeroedBytes{0, 10, 0, 'H', 'E', 'L', 'L', 'O', 0, 15, 0, 'A', 'B'}));

  // Removing a text discards its record and marks the block.
  ASSERT_EQ(Put(1, 2, ""), kStoreOk);
  const ZeroedBytes& after = Bytes(1);
  EXPECT_EQ(after[block + 10 + kRecordState], kRecordDiscarded);
  EXPECT_EQ(U16(after, block + 10 + kRecordLink), 5);  // its length
  EXPECT_EQ(after[block + kHeaderHoles], 1);
  EXPECT_EQ(ZeroedBytes(after.begin() + 10, after.begin() + 15), ZeroedBytes(5, 0));
  EXPECT_EQ(Text(1, 2), "");
  EXPECT_EQ(Text(1, 3), "AB");
}

TEST_F(RecordStoreTest, LayoutOfBlockChain) {
  // Count 0: 261 bytes of index and work area, cleared as 262; the first
  // block at paragraph 17, the second 4,096 paragraphs later.
  ASSERT_EQ(Allocate(1, 70000, 0), kStoreOk);
  const ZeroedBytes& bytes = Bytes(1);
  const size_t first = 17 * 16;
  const size_t second = (17 + 4096) * 16;
  EXPECT_EQ(U16(bytes, first + kHeaderSize), 65535);
  EXPECT_EQ(U16(bytes, first + kHeaderFree), 65525);
  EXPECT_EQ(U16(bytes, first + kHeaderNext), 17 + 4096);
  EXPECT_EQ(U16(bytes, second + kHeaderSize), 262 * 16);
  EXPECT_EQ(U16(bytes, second + kHeaderFree), 262 * 16 - 10);
  EXPECT_EQ(U16(bytes, second + kHeaderNext), 0);
}

// --- Putting and getting ----------------------------------------------------

TEST_F(RecordStoreTest, ElementChecks) {
  EXPECT_EQ(Put(1, 1, "X"), kStoreNotCreated);
  EXPECT_EQ(Put(20, 1, "X"), kStoreNotCreated);
  EXPECT_EQ(Put(-1, 1, "X"), kStoreNotCreated);
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  EXPECT_EQ(Put(1, 10, "LAST"), kStoreOk);
  EXPECT_EQ(Put(1, 0, "ZERO"), kStoreOk);
  EXPECT_EQ(Put(1, 11, "X"), kStoreBadElement);
  EXPECT_EQ(Put(1, -1, "X"), kStoreBadElement);
  EXPECT_EQ(Put(1, 70000, "X"), kStoreBadElement);
  int32_t length = 7;
  int32_t element = 11;
  int16_t number = 1;
  int16_t code = 99;
  std::string buffer = "abc";
  store_.StoreGet(length, number, element, buffer, code);
  EXPECT_EQ(code, kStoreBadElement);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(buffer, "abc");
  EXPECT_EQ(Text(1, 10), "LAST");
  EXPECT_EQ(Text(1, 0), "ZERO");
}

struct GetCase {
  const char* stored;  // null: the element has no text
  size_t buffer_length;
  const char* expected;
  int32_t length;
};

TEST_F(RecordStoreTest, GetIntoBuffersOfEveryLength) {
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  const GetCase cases[] = {
      {"FILENAME.ZIP", 0, "", 12},
      {"FILENAME.ZIP", 5, "FILEN", 5},
      {"FILENAME.ZIP", 12, "FILENAME.ZIP", 12},
      {"FILENAME.ZIP", 20, "FILENAME.ZIP        ", 12},
      {nullptr, 10, "          ", 0},
      {nullptr, 0, "", 0},
  };
  for (const GetCase& c : cases) {
    ASSERT_EQ(Put(1, 3, c.stored != nullptr ? c.stored : ""), kStoreOk);
    std::string buffer(c.buffer_length, 'x');
    int32_t length = -5;
    int32_t element = 3;
    int16_t number = 1;
    int16_t code = 99;
    store_.StoreGet(length, number, element, buffer, code);
    EXPECT_EQ(code, kStoreOk);
    EXPECT_EQ(buffer, c.expected) << c.buffer_length;
    EXPECT_EQ(length, c.length) << c.buffer_length;
  }
}

TEST_F(RecordStoreTest, RepeatedPutsLeaveHolesUntilCompactionReclaimsThem) {
  // One block of 720 bytes, 710 free.
  ASSERT_EQ(Allocate(1, 1000, 3), kStoreOk);
  const size_t block = 288;
  const std::string text50(50, 'r');
  ASSERT_EQ(Put(1, 1, text50), kStoreOk);  // offset 10
  ASSERT_EQ(Put(1, 2, "KEEP"), kStoreOk);  // offset 63
  int puts = 1;
  // Every further put of element 1 appends a record and leaves a hole.
  while (U16(Bytes(1), block + kHeaderFree) > 53) {
    ASSERT_EQ(Put(1, 1, text50), kStoreOk);
    ++puts;
  }
  EXPECT_EQ(puts, 13);
  EXPECT_EQ(U16(Bytes(1), block + kHeaderFree), 710 - 7 - 13 * 53);
  EXPECT_EQ(Bytes(1)[block + 10 + kRecordState], kRecordDiscarded);
  EXPECT_EQ(Bytes(1)[block + kHeaderHoles], 1);

  // This one finds no room: compaction keeps element 2 alone, moved down to
  // offset 10, and the new text follows it.
  ASSERT_EQ(Put(1, 1, std::string(50, 'n')), kStoreOk);
  const ZeroedBytes& bytes = Bytes(1);
  EXPECT_EQ(U16(bytes, block + kHeaderFree), 710 - 7 - 53);
  EXPECT_EQ(bytes[block + kHeaderHoles], 1);     // stays set
  EXPECT_EQ(U16(bytes, 10 + kEntryOffset), 13);  // element 2
  EXPECT_EQ(U16(bytes, 5 + kEntryOffset), 20);   // element 1
  EXPECT_EQ(Text(1, 2), "KEEP");
  EXPECT_EQ(Text(1, 1), std::string(50, 'n'));
  ExpectLinksPointBack(1, 3);
}

TEST_F(RecordStoreTest, PutThatFindsNoRoomAfterCompactionYieldsTen) {
  ASSERT_EQ(Allocate(1, 1000, 3), kStoreOk);
  const size_t block = 288;
  ASSERT_EQ(Put(1, 1, std::string(600, 'a')), kStoreOk);
  ASSERT_EQ(Put(1, 2, std::string(50, 'b')), kStoreOk);
  ASSERT_EQ(Put(1, 3, std::string(40, 'c')), kStoreOk);
  EXPECT_EQ(Put(1, 1, std::string(700, 'd')), kStoreFull);
  EXPECT_EQ(Text(1, 1), "");  // its old text is gone as well
  EXPECT_EQ(Text(1, 2), std::string(50, 'b'));
  EXPECT_EQ(Text(1, 3), std::string(40, 'c'));
  // The block was compacted on the way and stays so.
  EXPECT_EQ(U16(Bytes(1), block + kHeaderFree), 710 - 53 - 43);
  ExpectLinksPointBack(1, 3);
  // A text needs free > length + 3: 611 characters fit, 611 + 3 = 614 do not.
  EXPECT_EQ(Put(1, 1, std::string(611, 'e')), kStoreFull);
  EXPECT_EQ(Put(1, 1, std::string(610, 'e')), kStoreOk);
  EXPECT_EQ(U16(Bytes(1), block + kHeaderFree), 1);
}

TEST_F(RecordStoreTest, CompactionEndsAtTheFirstBlockWithRoom) {
  // 11 entries: 311 bytes of index and work area, cleared as 312; the first
  // block at paragraph 20. Block 0: 65,525 free; block 1: 4,134 free.
  ASSERT_EQ(Allocate(1, 70000, 10), kStoreOk);
  const size_t first = 20 * 16;
  const size_t second = first + 65536;
  ASSERT_EQ(Put(1, 1, std::string(65000, 'a')), kStoreOk);  // block 0, 522 left
  ASSERT_EQ(Put(1, 2, std::string(500, 'b')), kStoreOk);    // block 0, 19 left
  ASSERT_EQ(Put(1, 3, std::string(3000, 'c')), kStoreOk);   // block 1, 1,131 left
  ASSERT_EQ(Put(1, 4, std::string(1100, 'd')), kStoreOk);   // block 1, 28 left
  ASSERT_EQ(Bytes(1)[4 * 5 + kEntryBlock], 1);
  ASSERT_EQ(Put(1, 2, ""), kStoreOk);
  ASSERT_EQ(Put(1, 4, ""), kStoreOk);

  // Compacting block 0 makes room there; block 1 keeps its hole.
  ASSERT_EQ(Put(1, 5, std::string(100, 'e')), kStoreOk);
  EXPECT_EQ(Bytes(1)[5 * 5 + kEntryBlock], 0);
  EXPECT_EQ(U16(Bytes(1), first + kHeaderFree), 522 - 103);
  EXPECT_EQ(U16(Bytes(1), second + kHeaderFree), 28);
  EXPECT_EQ(Bytes(1)[second + 10 + 3003 + kRecordState], kRecordDiscarded);

  // Block 0 is compacted again without gain; block 1 then makes room.
  ASSERT_EQ(Put(1, 6, std::string(1000, 'f')), kStoreOk);
  EXPECT_EQ(Bytes(1)[6 * 5 + kEntryBlock], 1);
  EXPECT_EQ(U16(Bytes(1), 6 * 5 + kEntryOffset), 10 + 3003 + 3);
  EXPECT_EQ(U16(Bytes(1), second + kHeaderFree), 1131 - 1003);
  EXPECT_EQ(Text(1, 1), std::string(65000, 'a'));
  EXPECT_EQ(Text(1, 3), std::string(3000, 'c'));
  EXPECT_EQ(Text(1, 5), std::string(100, 'e'));
  EXPECT_EQ(Text(1, 6), std::string(1000, 'f'));
  ExpectLinksPointBack(1, 10);
}

// Only blocks whose holes flag is set are compacted.
TEST_F(RecordStoreTest, CompactionPassesOverBlocksWithoutHolesFlag) {
  ASSERT_EQ(Allocate(1, 1000, 3), kStoreOk);
  const size_t block = 288;
  ASSERT_EQ(Put(1, 1, std::string(600, 'a')), kStoreOk);
  ASSERT_EQ(Put(1, 2, std::string(50, 'b')), kStoreOk);
  ASSERT_EQ(Put(1, 1, ""), kStoreOk);
  ZeroedBytes& bytes = *store_.MutableStoreBytes(1);
  ASSERT_EQ(bytes[block + kHeaderHoles], 1);
  bytes[block + kHeaderHoles] = 0;
  EXPECT_EQ(Put(1, 3, std::string(100, 'c')), kStoreFull);
  EXPECT_EQ(U16(bytes, block + kHeaderFree), 710 - 603 - 53);
  bytes[block + kHeaderHoles] = 1;
  EXPECT_EQ(Put(1, 3, std::string(100, 'c')), kStoreOk);
  EXPECT_EQ(Text(1, 2), std::string(50, 'b'));
  EXPECT_EQ(U16(bytes, block + kHeaderFree), 710 - 53 - 103);
}

// --- Sorting ----------------------------------------------------------------

TEST_F(RecordStoreTest, DamagedIndexEntriesReadAsNoText) {
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  ASSERT_EQ(Put(1, 1, "GOOD"), kStoreOk);
  ASSERT_EQ(Put(1, 2, "ALSO.GOOD"), kStoreOk);
  ZeroedBytes& bytes = *store_.MutableStoreBytes(1);
  const uint8_t damaged[][5] = {
      {255, 13, 0, 4, 0},      // a block the store does not have
      {0, 0xFF, 0xFF, 4, 0},   // an offset past the memory
      {0, 13, 0, 0xFF, 0xFF},  // a length past the block
      {0, 2, 0, 4, 0},         // an offset inside the header
  };
  for (const auto& entry : damaged) {
    std::copy(entry, entry + 5, bytes.begin() + 3 * 5);
    EXPECT_EQ(Text(1, 3), "");
    ASSERT_EQ(Sort(3, 1, 0, 1, 0), kStoreOk);
    ASSERT_EQ(Sort(3, 1, 2, 1, 0), kStoreOk);
    EXPECT_EQ(Put(1, 3, ""), kStoreOk);  // cleared; no record is touched
    EXPECT_EQ(Text(1, 1), "GOOD");
    EXPECT_EQ(Text(1, 2), "ALSO.GOOD");
  }
}

TEST_F(RecordStoreTest, DamagedBlockHeadersArePassedOver) {
  ASSERT_EQ(Allocate(1, 70000, 10), kStoreOk);
  const size_t first = 20 * 16;
  ZeroedBytes* bytes = store_.MutableStoreBytes(1);
  // A next that names no block ends the chain: block 1 is never reached.
  PutU16(*bytes, first + kHeaderNext, 12345);
  ASSERT_EQ(Put(1, 1, std::string(65000, 'a')), kStoreOk);
  EXPECT_EQ(Put(1, 2, std::string(1000, 'b')), kStoreFull);
  PutU16(*bytes, first + kHeaderNext, 20 + 4096);
  EXPECT_EQ(Put(1, 2, std::string(1000, 'b')), kStoreOk);
  // A free count larger than the block: the block takes nothing.
  PutU16(*bytes, first + kHeaderFree, 65535);
  EXPECT_EQ(Put(1, 3, "C"), kStoreOk);
  EXPECT_EQ((*bytes)[3 * 5 + kEntryBlock], 1);
  // A size beyond the block's bytes.
  PutU16(*bytes, first + 65536 + kHeaderSize, 65535);
  EXPECT_EQ(Put(1, 4, "D"), kStoreFull);
}

// Random damage anywhere in a store, then every operation: nothing may read
// or write outside the store (the sanitizers watch), and results stay sane.
TEST_F(RecordStoreTest, RandomDamageNeverLeadsOutsideTheStore) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    const int32_t count = 40;
    ASSERT_EQ(Allocate(1, seed % 3 == 0 ? 70000 : 3000, count), kStoreOk);
    for (int32_t e = 1; e <= count; ++e) Put(1, e, std::string(rng() % 60, 'a' + e % 26));
    for (int32_t e = 1; e <= count; e += 3) Put(1, e, std::string(rng() % 40, 'z'));
    ZeroedBytes& bytes = *store_.MutableStoreBytes(1);
    const size_t index_bytes = (count + 1) * 5;
    const size_t first = ((index_bytes + 256) / 2 + 1) * 2;
    const size_t block = (first + 15) / 16 * 16;
    for (int k = 0; k < 30; ++k) {
      size_t at;
      switch (rng() % 3) {
        case 0:
          at = rng() % index_bytes;
          break;
        case 1:
          at = block + rng() % 10;
          break;
        default:
          at = block + rng() % 600;
          break;
      }
      bytes.at(at) = static_cast<uint8_t>(rng());
    }
    for (int op = 0; op < 200; ++op) {
      const int32_t e = static_cast<int32_t>(rng() % (count + 1));
      switch (rng() % 4) {
        case 0: {
          int16_t code = Put(1, e, std::string(rng() % 300, 'p'));
          ASSERT_TRUE(code == kStoreOk || code == kStoreFull) << code;
          break;
        }
        case 1: {
          std::string buffer(rng() % 80, '.');
          const size_t before = buffer.size();
          int32_t length = -1;
          int32_t element = e;
          int16_t number = 1;
          int16_t code = 99;
          store_.StoreGet(length, number, element, buffer, code);
          ASSERT_EQ(code, kStoreOk);
          ASSERT_EQ(buffer.size(), before);
          ASSERT_GE(length, 0);
          if (before > 0) {
            ASSERT_LE(static_cast<size_t>(length), before);
          }
          break;
        }
        case 2:
          ASSERT_EQ(Sort(e, 1, static_cast<int16_t>(rng() % 3),
                         static_cast<int16_t>(static_cast<int32_t>(rng() % 400) - 100),
                         static_cast<int16_t>(static_cast<int32_t>(rng() % 70000) - 35000)),
                    kStoreOk);
          break;
        default:
          bytes.at(rng() % bytes.size()) = static_cast<uint8_t>(rng());
          break;
      }
    }
    ASSERT_EQ(Release(1), kStoreOk);
  }
}

}  // namespace
}  // namespace freshet
