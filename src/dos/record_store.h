// The record store: numbered variable-length texts kept in a block of
// conventional memory obtained from DOS, with a sort by a key substring.
//
// There are 20 store slots (0 to 19). Each store lives in one block of DOS
// memory, held here as host bytes that stand for its paragraphs, laid out
// from the start of that memory as:
//
//   1. the index: one 5-byte entry per element 0 to count, the entry of
//      element n at byte n * 5 (block number, text offset, text length; all
//      zero for an element without text);
//   2. a 256-byte work area;
//   3. the text area, from the first 16-byte boundary after the cleared index
//      and work area to the end of the memory, cut into text blocks of 4,096
//      paragraphs and one shorter last block with the paragraphs left over.
//
// Every text block starts with a 10-byte header (size, free, next, two unused
// bytes, holes flag, one unused byte) followed by text records packed from
// offset 10 upward: state (0 live, 1 discarded), link (the owning index
// entry's byte position for a live record, the text's length for a discarded
// one) and the characters. Replacing a text only discards its record; holes
// are reclaimed by compacting blocks when a new text finds no room anywhere.
//
// Every entry point takes its arguments by reference and reports through its
// last argument, the result code: 0 success, -1 operation or store number not
// provided, 1 memory refused or too small, 3 no store, 5 memory not taken
// back, 6 size 0, 7 too many elements for the memory, 8 element or sort range
// outside the store, 10 no room for the text even after compaction.
#ifndef FRESHET_DOS_RECORD_STORE_H_
#define FRESHET_DOS_RECORD_STORE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "common/zeroed_allocator.h"
#include "dos/dos_memory.h"

namespace freshet {

// Result codes.
constexpr int16_t kStoreOk = 0;
constexpr int16_t kStoreBadOperation = -1;  // also a store number outside 0..19 (allocate, release)
constexpr int16_t kStoreMemoryRefused = 1;
constexpr int16_t kStoreNotCreated = 3;
constexpr int16_t kStoreReleaseRefused = 5;
constexpr int16_t kStoreSizeZero = 6;
constexpr int16_t kStoreTooManyElements = 7;
constexpr int16_t kStoreBadElement = 8;
constexpr int16_t kStoreFull = 10;

// What a result code of the store means ("too many elements for the memory").
const char* StoreResultMeaning(int16_t code);
// Ok for a result code of 0 or below; otherwise the result-code status, its
// problem saying what the store could not do and why.
Status StoreFailure(int16_t result_code, const char* action);
inline Status CheckStoreResult(int16_t result_code, const char* action) {
  if (result_code <= 0) return Status::Ok();
  return StoreFailure(result_code, action);
}

// Operation codes of StoreMemory.
constexpr int16_t kStoreOperationAllocate = 1;
constexpr int16_t kStoreOperationRelease = 3;

constexpr int kStoreSlots = 20;
// count + 1 element slots at most, so that index and work area fit in 64 KB:
// 13,050 * 5 + 256 = 65,506 bytes.
constexpr int32_t kMaximumElementSlots = 13050;
// A store is one DOS block: at most 65,535 paragraphs (1,048,560 bytes).
constexpr uint32_t kMaximumStoreParagraphs = 65535;
// Block numbers are 8-bit.
constexpr uint32_t kMaximumTextBlocks = 256;

// The layout of a store's memory. Every multi-byte field is little-endian.
namespace store_layout {
// Index entry of element n, at byte n * kIndexEntryBytes.
constexpr uint32_t kIndexEntryBytes = 5;
constexpr uint32_t EntryPosition(uint32_t element) {
  return element * kIndexEntryBytes;
}
constexpr uint32_t kEntryBlock = 0;   // u8: 0 = the first text block
constexpr uint32_t kEntryOffset = 1;  // u16: first character within the block; 0 = no text
constexpr uint32_t kEntryLength = 3;  // u16: the text's length
// The work area follows the index.
constexpr uint32_t kWorkAreaBytes = 256;
// Text blocks.
constexpr uint32_t kBlockParagraphs = 4096;
constexpr uint16_t kFullBlockSize = 65535;  // size field of a full 64 KB block
constexpr uint32_t kHeaderSize = 0;         // u16: block size in bytes
constexpr uint32_t kHeaderFree = 2;         // u16: bytes not yet handed out
constexpr uint32_t kHeaderNext = 4;         // u16: paragraph of the next block, 0 = last
constexpr uint32_t kHeaderUnused = 6;       // 2 bytes no operation reads
constexpr uint32_t kHeaderHoles = 8;        // u8: 1 once a text in the block was discarded
constexpr uint32_t kHeaderSpare = 9;        // 1 byte no operation reads
constexpr uint32_t kBlockHeaderBytes = 10;
// Text records.
constexpr uint32_t kRecordState = 0;  // u8
constexpr uint32_t kRecordLink = 1;   // u16
constexpr uint32_t kRecordHeaderBytes = 3;
constexpr uint8_t kRecordLive = 0;
constexpr uint8_t kRecordDiscarded = 1;
}  // namespace store_layout

// Whether the index of `element_slots` entries and the work area fit a
// store's reserved memory of `memory_bytes`: always in 64 KB or more (they
// take at most 65,506 bytes), and in less only when they leave room.
// StoreAllocate yields kStoreTooManyElements when they do not.
constexpr bool IndexFitsMemory(uint64_t memory_bytes, uint32_t element_slots) {
  return memory_bytes >= 65536 ||
         uint64_t{element_slots} * store_layout::kIndexEntryBytes + store_layout::kWorkAreaBytes <
             memory_bytes;
}

// What the last StoreSort did; for tests and benchmarks. The first three
// are the counts of the quicksort whose order the sort gives, as if it had
// compared and exchanged element by element; the others tell how the sort
// found that order.
struct StoreSortStatistics {
  uint64_t comparisons = 0;
  uint64_t exchanges = 0;
  uint32_t deepest_level = 0;    // the most bounds pending at once
  uint64_t key_comparisons = 0;  // comparisons of two texts' keys
  bool tree_took_over = false;   // lopsided partitions: their stops found by the tree
};

class RecordStore {
 public:
  explicit RecordStore(DosMemory& memory) : memory_(memory) {}

  // operation 1 creates a store (as StoreAllocate), 3 releases it (as
  // StoreRelease); any other operation yields -1. size and count are only
  // read (and size written) by operation 1.
  void StoreMemory(int16_t& operation, int16_t& store, int32_t& size, int32_t& count,
                   int16_t& result_code);

  // Creates store `store` with room for `size` bytes (rounded up to whole
  // paragraphs) and elements 0 to `count`. On success size := the free text
  // bytes of the new store; when DOS refuses the memory, size := the largest
  // block in paragraphs that it could give (code 1). A slot that already holds
  // at least as much memory is emptied and rebuilt in place; one that holds
  // less yields 1 and keeps its store. A count outside 0..13,049 yields 7 and
  // leaves the memory with the slot, for StoreRelease.
  void StoreAllocate(int16_t& store, int32_t& size, int32_t& count, int16_t& result_code);

  // Gives the store's memory back and empties the slot; an empty slot yields
  // 0. When DOS refuses the memory: 5, and the store stays as it was.
  void StoreRelease(int16_t& store, int16_t& result_code);

  // The element's text becomes a copy of text; an empty text leaves it
  // without text. A text that finds no room even after compaction yields 10
  // and leaves the element without text.
  void StorePut(int16_t& store, int32_t& element, const std::string& text, int16_t& result_code);

  // Copies the element's text into buffer in place, without changing the
  // buffer's length: its first min(S, B) characters, blanks after them;
  // length := min(S, B). An empty buffer copies nothing and length := S.
  void StoreGet(int32_t& length, int16_t& store, int32_t& element, std::string& buffer,
                int16_t& result_code);
  // As StoreGet, without the copy: text is the element's text where it lies
  // in the store (valid until the store next changes), without blanks after
  // it.
  void StoreView(int16_t& store, int32_t& element, std::string_view& text, int16_t& result_code);

  // Sorts elements 1 to last by the key of key_length characters from
  // key_start (counted from 1; 0 counts as 1); key_length 0 means the whole
  // text. order 2 sorts descending, any other value ascending. A last
  // outside 0..count yields 8 and changes nothing.
  void StoreSort(int32_t& last, int16_t& store, int16_t& order, int16_t& key_start,
                 int16_t& key_length, int16_t& result_code);
  // The order of the last StoreSort: at k - 1, the number that the element
  // now at k had before the sort, for k = 1 to last. Empty when the sort
  // failed.
  const std::vector<uint16_t>& last_sort_order() const { return sort_order_; }

  // For tests: the bytes of a store's memory, or null when the slot holds no
  // usable store. The mutable form lets a test damage them on purpose.
  const ZeroedBytes* StoreBytes(int store) const;
  ZeroedBytes* MutableStoreBytes(int store);
  // The paragraphs that a slot holds (0 = none), also after a code 7.
  uint32_t StoreParagraphs(int store) const;

  const StoreSortStatistics& last_sort_statistics() const { return sort_statistics_; }

 private:
  struct Slot {
    uint32_t paragraphs = 0;      // the DOS block; 0 = the slot holds no memory
    uint32_t requested_size = 0;  // bytes named at creation
    uint32_t element_slots = 0;   // count + 1
    uint32_t first_block_paragraph = 0;
    uint32_t block_count = 0;
    bool usable = false;  // false after a code 7: memory held, no store in it
    ZeroedBytes bytes;
  };

  // Where an element's text lies in its store's memory.
  struct TextSpan {
    bool present = false;
    uint32_t block = 0;
    uint32_t position = 0;  // of the first character, from the start of the memory
    uint32_t length = 0;
  };

  class SortRun;

  void Allocate(int16_t& store, int32_t& size, int32_t& count, int16_t& result_code);
  void Release(int16_t& store, int16_t& result_code);
  Slot* UsableSlot(int16_t store);
  // The usable store that holds element, or nullptr with the code (3 or 8) set.
  Slot* ElementSlot(int16_t store, int32_t element, int16_t& result_code);

  static uint32_t Build(Slot& slot);
  static uint32_t BlockStart(const Slot& slot, uint32_t block);
  static uint32_t BlockEnd(const Slot& slot, uint32_t block);
  static bool HeaderSound(const Slot& slot, uint32_t block);
  static bool NextBlock(const Slot& slot, uint32_t block, uint32_t* next);
  static TextSpan Text(const Slot& slot, uint32_t element);
  static void Discard(Slot& slot, uint32_t element);
  static bool CompactBlock(Slot& slot, uint32_t block);
  static void Place(Slot& slot, uint32_t block, uint32_t element, const std::string& text);

  DosMemory& memory_;
  std::array<Slot, kStoreSlots> slots_;
  StoreSortStatistics sort_statistics_;
  std::vector<uint16_t> sort_order_;
};

}  // namespace freshet

#endif  // FRESHET_DOS_RECORD_STORE_H_
