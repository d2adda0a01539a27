// The record store's sort: the index entries of elements 1 to last ordered
// by a key substring of their texts, without moving a text.
#include <cstring>

#include "common/coding.h"
#include "dos/record_store.h"

namespace freshet {

using namespace store_layout;

// One run of the sort over one store.
class RecordStore::SortRun {
 public:
  SortRun(Slot& slot, bool descending, int16_t key_start, int16_t key_length,
          StoreSortStatistics& statistics)
      : slot_(slot),
        descending_(descending),
        key_skip_(key_start > 1 ? static_cast<uint32_t>(key_start - 1) : 0),
        key_length_(key_length),
        statistics_(statistics) {}

  // A quicksort without recursion over elements 1 to last. The stack holds
  // exclusive upper bounds of the pending ranges (bounds[1] is the whole
  // range's); lo is the first element of the range being worked on. The
  // middle element of a range is its pivot, fixed by its position; the part
  // before the pivot is sorted before the part after it. Element numbers and
  // bounds are unsigned 16-bit. The stack grows as far as the input needs,
  // so the order is always the one of an unlimited stack.
  void Sort(uint16_t last) {
    std::vector<uint16_t> bounds(2, 0);
    bounds[1] = static_cast<uint16_t>(last + 1);
    size_t level = 1;
    uint16_t lo = 1;
    statistics_.deepest_level = 1;
    for (;;) {
      const uint16_t hi = bounds[level];
      const uint16_t width = static_cast<uint16_t>(hi - lo);
      if (width < 3) {
        if (width == 2) {
          const uint16_t second = static_cast<uint16_t>(lo + 1);
          if (Out(Compare(lo, second))) Exchange(lo, second);
        }
        lo = static_cast<uint16_t>(bounds[level] + 1);
        --level;
        if (level == 0) return;
        continue;
      }

      uint16_t i = static_cast<uint16_t>(lo - 1);
      uint16_t j = hi;
      const uint16_t m = static_cast<uint16_t>((uint32_t{i} + j) / 2);
      bool met = false;
      while (!met) {
        // Scan up from i for an element that belongs after the pivot.
        i = static_cast<uint16_t>(i + 1);
        if (i == j) break;
        if (!Out(Compare(i, m))) continue;
        // Scan down from j for one that belongs before it, and exchange them.
        for (;;) {
          j = static_cast<uint16_t>(j - 1);
          if (j == i) {
            met = true;
            break;
          }
          if (!In(Compare(j, m))) {
            Exchange(i, j);
            break;
          }
        }
      }
      // The scans have met at p = i = j; put the pivot in its place.
      const uint16_t p = i;
      if (i > m) i = static_cast<uint16_t>(i - 1);
      if (m != p) Exchange(m, i);

      ++level;
      if (level >= bounds.size()) {
        bounds.push_back(i);
      } else {
        bounds[level] = i;
      }
      statistics_.deepest_level =
          std::max<uint32_t>(statistics_.deepest_level, static_cast<uint32_t>(level));
    }
  }

 private:
  // For the scan up from the start: whether a probe compared with the pivot
  // stops the scan (it belongs after the pivot).
  bool Out(int comparison) const { return descending_ ? comparison < 0 : comparison > 0; }
  // For the scan down from the end: whether the probe may stay where it is.
  bool In(int comparison) const { return descending_ ? comparison <= 0 : comparison >= 0; }

  // Compares probe a with reference b: negative, 0 or positive. a's key
  // length is key_length (0: a's whole text), b's is always b's whole text;
  // the shorter of the two is compared byte by byte as unsigned values from
  // key_skip on, then the lengths decide. A key that reaches past the end of
  // a text reads the missing bytes as 0.
  int Compare(uint16_t a, uint16_t b) {
    ++statistics_.comparisons;
    if (a == b) return 0;
    const TextSpan text_a = Text(slot_, a);
    const TextSpan text_b = Text(slot_, b);
    const int32_t length_a = key_length_ != 0 ? key_length_ : static_cast<int32_t>(text_a.length);
    const int32_t length_b = static_cast<int32_t>(text_b.length);
    if (length_a == 0) return length_b == 0 ? 0 : -1;
    const int32_t n = std::min(length_a, length_b);
    const uint64_t key_end = uint64_t{key_skip_} + static_cast<uint32_t>(n);
    if (key_end <= text_a.length && key_end <= text_b.length) {
      // Both keys lie wholly in their texts (as they nearly always do): the
      // bytes compared at once, as unsigned values.
      const int order =
          std::memcmp(slot_.bytes.data() + text_a.position + key_skip_,
                      slot_.bytes.data() + text_b.position + key_skip_, static_cast<size_t>(n));
      if (order != 0) return order < 0 ? -1 : 1;
    } else {
      for (int32_t k = 0; k < n; ++k) {
        const uint32_t at = key_skip_ + static_cast<uint32_t>(k);
        const uint8_t byte_a =
            at < text_a.length ? ReadFixed8(slot_.bytes, uint64_t{text_a.position} + at) : 0;
        const uint8_t byte_b =
            at < text_b.length ? ReadFixed8(slot_.bytes, uint64_t{text_b.position} + at) : 0;
        if (byte_a != byte_b) return byte_a < byte_b ? -1 : 1;
      }
    }
    if (length_a < length_b) return -1;
    return length_a > length_b ? 1 : 0;
  }

  // Exchanges two elements' index entries and rewrites their records' links;
  // the texts stay where they are.
  void Exchange(uint16_t a, uint16_t b) {
    if (a == b) return;
    ++statistics_.exchanges;
    const TextSpan text_a = Text(slot_, a);
    const TextSpan text_b = Text(slot_, b);
    if (text_a.present) {
      WriteFixed16(slot_.bytes, text_a.position - kRecordHeaderBytes + kRecordLink,
                   static_cast<uint16_t>(EntryPosition(b)));
    }
    if (text_b.present) {
      WriteFixed16(slot_.bytes, text_b.position - kRecordHeaderBytes + kRecordLink,
                   static_cast<uint16_t>(EntryPosition(a)));
    }
    const uint32_t entry_a = EntryPosition(a);
    const uint32_t entry_b = EntryPosition(b);
    for (uint32_t i = 0; i < kIndexEntryBytes; ++i) {
      const uint8_t byte = ReadFixed8(slot_.bytes, entry_a + i);
      WriteFixed8(slot_.bytes, entry_a + i, ReadFixed8(slot_.bytes, entry_b + i));
      WriteFixed8(slot_.bytes, entry_b + i, byte);
    }
  }

  Slot& slot_;
  const bool descending_;
  const uint32_t key_skip_;
  const int32_t key_length_;
  StoreSortStatistics& statistics_;
};

void RecordStore::StoreSort(int32_t& last, int16_t& store, int16_t& order, int16_t& key_start,
                            int16_t& key_length, int16_t& result_code) {
  sort_statistics_ = StoreSortStatistics{};
  Slot* slot = UsableSlot(store);
  if (slot == nullptr) {
    result_code = kStoreNotCreated;
    return;
  }
  // Callers keep last within 0..count. One that does not would have the sort
  // read and exchange entries beyond the index, so it is refused instead:
  // code 8, as for an element outside the store, and nothing changes.
  if (last < 0 || static_cast<uint32_t>(last) >= slot->element_slots) {
    result_code = kStoreBadElement;
    return;
  }
  SortRun run(*slot, order == 2, key_start, key_length, sort_statistics_);
  run.Sort(static_cast<uint16_t>(last));
  result_code = kStoreOk;
}

}  // namespace freshet
