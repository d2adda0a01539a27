#include "dos/record_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "common/coding.h"

namespace freshet {

const char* StoreResultMeaning(int16_t code) {
  switch (code) {
    case kStoreOk:
      return "success";
    case kStoreBadOperation:
      return "operation or store number not provided";
    case kStoreMemoryRefused:
      return "memory refused or too small";
    case kStoreNotCreated:
      return "no such store";
    case kStoreReleaseRefused:
      return "memory not taken back";
    case kStoreSizeZero:
      return "size 0";
    case kStoreTooManyElements:
      return "too many elements for the memory";
    case kStoreBadElement:
      return "element or sort range outside the store";
    case kStoreFull:
      return "no room for the text even after compaction";
  }
  return "unknown code";
}

Status StoreFailure(int16_t result_code, const char* action) {
  return Status::ResultCode(result_code, {action, "", "", "", HostError(),
                                          "code " + std::to_string(result_code) + ": " +
                                              StoreResultMeaning(result_code)});
}

namespace {

using namespace store_layout;

// Every byte of a store is read and written through the bounds-checked codec:
// a field that does not lie wholly inside the store's memory reads as 0, and
// nothing is written outside it. The callers check their positions first;
// the codec is the last guard.

bool ValidStoreNumber(int16_t store) {
  return store >= 0 && store < kStoreSlots;
}

}  // namespace

// --- Creating and releasing -----------------------------------------------

void RecordStore::StoreMemory(int16_t& operation, int16_t& store, int32_t& size, int32_t& count,
                              int16_t& result_code) {
  if (operation == kStoreOperationAllocate) {
    Allocate(store, size, count, result_code);
  } else if (operation == kStoreOperationRelease) {
    Release(store, result_code);
  } else {
    result_code = kStoreBadOperation;
  }
}

void RecordStore::StoreAllocate(int16_t& store, int32_t& size, int32_t& count,
                                int16_t& result_code) {
  int16_t operation = kStoreOperationAllocate;
  StoreMemory(operation, store, size, count, result_code);
}

void RecordStore::StoreRelease(int16_t& store, int16_t& result_code) {
  int16_t operation = kStoreOperationRelease;
  int32_t unused_size = 0;
  int32_t unused_count = 0;
  StoreMemory(operation, store, unused_size, unused_count, result_code);
}

void RecordStore::Allocate(int16_t& store, int32_t& size, int32_t& count, int16_t& result_code) {
  if (size == 0) {
    result_code = kStoreSizeZero;
    return;
  }
  // The requested size is an unsigned 32-bit byte count.
  const uint32_t requested = static_cast<uint32_t>(size);
  const uint32_t paragraphs =
      static_cast<uint32_t>((uint64_t{requested} + kParagraphBytes - 1) / kParagraphBytes);
  if (!ValidStoreNumber(store)) {
    result_code = kStoreBadOperation;
    return;
  }
  Slot& slot = slots_[store];
  if (slot.paragraphs == 0) {
    uint32_t largest = 0;
    if (!memory_.Allocate(paragraphs, &largest)) {
      size = static_cast<int32_t>(std::min<uint32_t>(largest, std::numeric_limits<int32_t>::max()));
      result_code = kStoreMemoryRefused;
      return;
    }
    slot = Slot{};
    slot.paragraphs = paragraphs;
  } else if (slot.paragraphs < paragraphs) {
    result_code = kStoreMemoryRefused;
    return;
  }

  // From here on the slot holds memory; it holds a usable store again only
  // when the index and work area fit.
  slot.usable = false;
  slot.element_slots = 0;
  slot.first_block_paragraph = 0;
  slot.block_count = 0;
  slot.requested_size = requested;
  if (count < 0 || count >= kMaximumElementSlots) {
    slot.bytes = {};
    result_code = kStoreTooManyElements;
    return;
  }
  slot.element_slots = static_cast<uint32_t>(count) + 1;
  const uint64_t memory_bytes = uint64_t{slot.paragraphs} * kParagraphBytes;
  // A block above 65,535 paragraphs cannot be a DOS block; it can only have
  // been granted here for a request that the count check above refuses, so
  // it never becomes a store (and its bytes are never allocated).
  if (!IndexFitsMemory(memory_bytes, slot.element_slots) ||
      slot.paragraphs > kMaximumStoreParagraphs) {
    slot.bytes = {};
    result_code = kStoreTooManyElements;
    return;
  }
  size = static_cast<int32_t>(Build(slot));
  slot.usable = true;
  result_code = kStoreOk;
}

// Lays out an empty store in the slot's memory and returns the free text
// bytes of all its blocks.
//
// The index and work area are cleared in 2-byte words, floor(I / 2) + 1 of
// them, and the first text block begins at the first 16-byte boundary at or
// after the cleared bytes. A block's "next" field holds the paragraph number
// at which the next block begins, counted from the start of the store's
// memory; since the index comes first that number is never 0, so 0 marks the
// last block.
uint32_t RecordStore::Build(Slot& slot) {
  const uint32_t index_bytes = slot.element_slots * kIndexEntryBytes + kWorkAreaBytes;
  const uint32_t cleared_bytes = (index_bytes / 2 + 1) * 2;
  slot.first_block_paragraph = (cleared_bytes + kParagraphBytes - 1) / kParagraphBytes;
  // Zeros that take memory only where the store is written.
  slot.bytes = ZeroedBytes(size_t{slot.paragraphs} * kParagraphBytes);

  const uint32_t text_paragraphs = slot.paragraphs > slot.first_block_paragraph
                                       ? slot.paragraphs - slot.first_block_paragraph
                                       : 0;
  const uint32_t full_blocks = text_paragraphs / kBlockParagraphs;
  const uint32_t rest = text_paragraphs % kBlockParagraphs;
  slot.block_count = std::min(full_blocks + (rest != 0 ? 1 : 0), kMaximumTextBlocks);

  uint32_t total_free = 0;
  for (uint32_t block = 0; block < slot.block_count; ++block) {
    const uint32_t start = BlockStart(slot, block);
    const uint16_t block_size =
        block < full_blocks ? kFullBlockSize : static_cast<uint16_t>(rest * kParagraphBytes);
    const uint16_t free = static_cast<uint16_t>(block_size - kBlockHeaderBytes);
    const uint16_t next =
        block + 1 < slot.block_count
            ? static_cast<uint16_t>(slot.first_block_paragraph + kBlockParagraphs * (block + 1))
            : 0;
    WriteFixed16(slot.bytes, start + kHeaderSize, block_size);
    WriteFixed16(slot.bytes, start + kHeaderFree, free);
    WriteFixed16(slot.bytes, start + kHeaderNext, next);
    WriteFixed8(slot.bytes, start + kHeaderHoles, 0);
    total_free += free;
  }
  return total_free;
}

void RecordStore::Release(int16_t& store, int16_t& result_code) {
  if (!ValidStoreNumber(store)) {
    result_code = kStoreBadOperation;
    return;
  }
  Slot& slot = slots_[store];
  if (slot.paragraphs != 0 && !memory_.Release(slot.paragraphs)) {
    result_code = kStoreReleaseRefused;
    return;
  }
  slot = Slot{};
  result_code = kStoreOk;
}

// --- Blocks, entries and records ------------------------------------------

RecordStore::Slot* RecordStore::UsableSlot(int16_t store) {
  if (!ValidStoreNumber(store)) return nullptr;
  Slot& slot = slots_[store];
  return slot.usable ? &slot : nullptr;
}

uint32_t RecordStore::BlockStart(const Slot& slot, uint32_t block) {
  return (slot.first_block_paragraph + kBlockParagraphs * block) * kParagraphBytes;
}

// The end of the bytes that belong to a block: the next block's start, or
// the end of the memory for the last one.
uint32_t RecordStore::BlockEnd(const Slot& slot, uint32_t block) {
  const uint32_t next_start = slot.first_block_paragraph + kBlockParagraphs * (block + 1);
  return std::min(next_start, slot.paragraphs) * kParagraphBytes;
}

// Whether a block's size and free fields describe bytes inside the block,
// with the next record's place (size - free) at or after the header. A block
// whose header does not is passed over: it takes no text and is not compacted.
bool RecordStore::HeaderSound(const Slot& slot, uint32_t block) {
  const uint32_t start = BlockStart(slot, block);
  const uint32_t size = ReadFixed16(slot.bytes, start + kHeaderSize);
  const uint32_t free = ReadFixed16(slot.bytes, start + kHeaderFree);
  return size >= kBlockHeaderBytes && start + size <= BlockEnd(slot, block) &&
         free <= size - kBlockHeaderBytes;
}

// Follows a block's "next" field. The chain ends at a 0, and also at any
// value that does not name the block that follows it in the memory, so a
// damaged header can never lead outside the store or round in a circle.
bool RecordStore::NextBlock(const Slot& slot, uint32_t block, uint32_t* next) {
  const uint32_t value = ReadFixed16(slot.bytes, BlockStart(slot, block) + kHeaderNext);
  if (value == 0 || block + 1 >= slot.block_count) return false;
  if (value != slot.first_block_paragraph + kBlockParagraphs * (block + 1)) return false;
  *next = block + 1;
  return true;
}

// An element's text as its index entry gives it. An entry that points
// outside its block (or at a block the store does not have) counts as no
// text, so a damaged index never leads outside the store.
RecordStore::TextSpan RecordStore::Text(const Slot& slot, uint32_t element) {
  TextSpan span;
  const uint32_t entry = EntryPosition(element);
  const uint32_t block = ReadFixed8(slot.bytes, entry + kEntryBlock);
  const uint32_t offset = ReadFixed16(slot.bytes, entry + kEntryOffset);
  const uint32_t length = ReadFixed16(slot.bytes, entry + kEntryLength);
  if (offset == 0 || block >= slot.block_count) return span;
  if (offset < kBlockHeaderBytes + kRecordHeaderBytes) return span;
  const uint32_t start = BlockStart(slot, block);
  if (uint64_t{start} + offset + length > BlockEnd(slot, block)) return span;
  span.present = true;
  span.block = block;
  span.position = start + offset;
  span.length = length;
  return span;
}

// Discards an element's text (its record becomes a hole, its block's holes
// flag is set) and clears its index entry. A record that is not live or whose
// link does not name this element is left alone.
void RecordStore::Discard(Slot& slot, uint32_t element) {
  const TextSpan span = Text(slot, element);
  if (span.present) {
    const uint32_t record = span.position - kRecordHeaderBytes;
    if (ReadFixed8(slot.bytes, record + kRecordState) == kRecordLive &&
        ReadFixed16(slot.bytes, record + kRecordLink) == EntryPosition(element)) {
      WriteFixed8(slot.bytes, record + kRecordState, kRecordDiscarded);
      WriteFixed16(slot.bytes, record + kRecordLink, static_cast<uint16_t>(span.length));
      WriteFixed8(slot.bytes, BlockStart(slot, span.block) + kHeaderHoles, 1);
    }
  }
  const uint32_t entry = EntryPosition(element);
  for (uint32_t i = 0; i < kIndexEntryBytes; ++i) WriteFixed8(slot.bytes, entry + i, 0);
}

// Writes a text as a new record at the block's next place; the caller has
// seen that the block's free count exceeds the text's length + 3.
void RecordStore::Place(Slot& slot, uint32_t block, uint32_t element, const std::string& text) {
  const uint32_t start = BlockStart(slot, block);
  const uint32_t size = ReadFixed16(slot.bytes, start + kHeaderSize);
  const uint32_t free = ReadFixed16(slot.bytes, start + kHeaderFree);
  const uint32_t offset = size - free;
  const uint32_t record = start + offset;
  const uint32_t length = static_cast<uint32_t>(text.size());
  WriteFixed8(slot.bytes, record + kRecordState, kRecordLive);
  WriteFixed16(slot.bytes, record + kRecordLink, static_cast<uint16_t>(EntryPosition(element)));
  WriteBytes(slot.bytes, uint64_t{record} + kRecordHeaderBytes, text);
  WriteFixed16(slot.bytes, start + kHeaderFree,
               static_cast<uint16_t>(free - length - kRecordHeaderBytes));
  const uint32_t entry = EntryPosition(element);
  WriteFixed8(slot.bytes, entry + kEntryBlock, static_cast<uint8_t>(block));
  WriteFixed16(slot.bytes, entry + kEntryOffset,
               static_cast<uint16_t>(offset + kRecordHeaderBytes));
  WriteFixed16(slot.bytes, entry + kEntryLength, static_cast<uint16_t>(length));
}

namespace {

// One record of a block as compaction sees it.
struct RecordView {
  bool live = false;
  uint32_t element = 0;
  uint32_t length = 0;
};

}  // namespace

// Moves a block's live records down over its holes, keeping their order, and
// sets free to what is left after the last one. The block's records are
// checked first (each discarded record's length fits, each live record's
// link names an entry that points back at it); when they do not all check,
// nothing is moved and false is returned.
bool RecordStore::CompactBlock(Slot& slot, uint32_t block) {
  const uint32_t start = BlockStart(slot, block);
  const uint32_t size = ReadFixed16(slot.bytes, start + kHeaderSize);
  const uint32_t used_end = size - ReadFixed16(slot.bytes, start + kHeaderFree);

  auto view_at = [&](uint32_t position, RecordView* view) {
    if (used_end - position < kRecordHeaderBytes) return false;
    const uint8_t state = ReadFixed8(slot.bytes, start + position + kRecordState);
    const uint32_t link = ReadFixed16(slot.bytes, start + position + kRecordLink);
    if (state == kRecordDiscarded) {
      view->live = false;
      view->length = link;
    } else if (state == kRecordLive) {
      if (link % kIndexEntryBytes != 0 || link / kIndexEntryBytes >= slot.element_slots) {
        return false;
      }
      if (ReadFixed8(slot.bytes, link + kEntryBlock) != block ||
          ReadFixed16(slot.bytes, link + kEntryOffset) != position + kRecordHeaderBytes) {
        return false;
      }
      view->live = true;
      view->element = link / kIndexEntryBytes;
      view->length = ReadFixed16(slot.bytes, link + kEntryLength);
    } else {
      return false;
    }
    return view->length <= used_end - position - kRecordHeaderBytes;
  };

  RecordView view;
  for (uint32_t position = kBlockHeaderBytes; position < used_end;
       position += kRecordHeaderBytes + view.length) {
    if (!view_at(position, &view)) return false;
  }

  uint32_t end = kBlockHeaderBytes;
  for (uint32_t position = kBlockHeaderBytes; position < used_end;
       position += kRecordHeaderBytes + view.length) {
    view_at(position, &view);
    if (!view.live) continue;
    const uint32_t record_bytes = kRecordHeaderBytes + view.length;
    if (end != position) {
      std::memmove(slot.bytes.data() + start + end, slot.bytes.data() + start + position,
                   record_bytes);
      WriteFixed16(slot.bytes, EntryPosition(view.element) + kEntryOffset,
                   static_cast<uint16_t>(end + kRecordHeaderBytes));
    }
    end += record_bytes;
  }
  WriteFixed16(slot.bytes, start + kHeaderFree, static_cast<uint16_t>(size - end));
  return true;
}

// --- Putting and getting ----------------------------------------------------

RecordStore::Slot* RecordStore::ElementSlot(int16_t store, int32_t element, int16_t& result_code) {
  Slot* slot = UsableSlot(store);
  if (slot == nullptr) {
    result_code = kStoreNotCreated;
    return nullptr;
  }
  if (element < 0 || static_cast<uint32_t>(element) >= slot->element_slots) {
    result_code = kStoreBadElement;
    return nullptr;
  }
  return slot;
}

void RecordStore::StorePut(int16_t& store, int32_t& element, const std::string& text,
                           int16_t& result_code) {
  Slot* slot = ElementSlot(store, element, result_code);
  if (slot == nullptr) return;
  const uint32_t e = static_cast<uint32_t>(element);
  Discard(*slot, e);
  if (text.empty()) {
    result_code = kStoreOk;
    return;
  }
  const uint64_t need = uint64_t{text.size()} + kRecordHeaderBytes;
  auto free_of = [&](uint32_t block) {
    return ReadFixed16(slot->bytes, BlockStart(*slot, block) + kHeaderFree);
  };

  // First fit along the chain.
  bool more = slot->block_count > 0;
  for (uint32_t block = 0; more; more = NextBlock(*slot, block, &block)) {
    if (HeaderSound(*slot, block) && free_of(block) > need) {
      Place(*slot, block, e, text);
      result_code = kStoreOk;
      return;
    }
  }
  // No room anywhere: compact the blocks with holes, from the first, until
  // one has room.
  more = slot->block_count > 0;
  for (uint32_t block = 0; more; more = NextBlock(*slot, block, &block)) {
    if (ReadFixed8(slot->bytes, BlockStart(*slot, block) + kHeaderHoles) == 0) continue;
    if (!HeaderSound(*slot, block) || !CompactBlock(*slot, block)) continue;
    if (free_of(block) > need) {
      Place(*slot, block, e, text);
      result_code = kStoreOk;
      return;
    }
  }
  result_code = kStoreFull;
}

void RecordStore::StoreGet(int32_t& length, int16_t& store, int32_t& element, std::string& buffer,
                           int16_t& result_code) {
  Slot* slot = ElementSlot(store, element, result_code);
  if (slot == nullptr) return;
  const TextSpan span = Text(*slot, static_cast<uint32_t>(element));
  const size_t stored = span.present ? span.length : 0;
  if (buffer.empty()) {
    length = static_cast<int32_t>(stored);
    result_code = kStoreOk;
    return;
  }
  const size_t copied = std::min(stored, buffer.size());
  ReadBytes(slot->bytes, span.position, std::span<char>(buffer.data(), copied));
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(copied), buffer.end(), ' ');
  length = static_cast<int32_t>(copied);
  result_code = kStoreOk;
}

void RecordStore::StoreView(int16_t& store, int32_t& element, std::string_view& text,
                            int16_t& result_code) {
  Slot* slot = ElementSlot(store, element, result_code);
  if (slot == nullptr) return;
  const TextSpan span = Text(*slot, static_cast<uint32_t>(element));
  text = span.present
             ? std::string_view(reinterpret_cast<const char*>(slot->bytes.data()) + span.position,
                                span.length)
             : std::string_view();
  result_code = kStoreOk;
}

// --- For tests ----------------------------------------------------------------

const ZeroedBytes* RecordStore::StoreBytes(int store) const {
  if (store < 0 || store >= kStoreSlots || !slots_[store].usable) return nullptr;
  return &slots_[store].bytes;
}

ZeroedBytes* RecordStore::MutableStoreBytes(int store) {
  if (store < 0 || store >= kStoreSlots || !slots_[store].usable) return nullptr;
  return &slots_[store].bytes;
}

uint32_t RecordStore::StoreParagraphs(int store) const {
  if (store < 0 || store >= kStoreSlots) return 0;
  return slots_[store].paragraphs;
}

}  // namespace freshet
