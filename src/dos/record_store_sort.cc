// The record store's sort: the index entries of elements 1 to last ordered
// by a key substring of their texts, without moving a text.
//
// The order is the one of a quicksort without recursion whose pivot is the
// middle element of each range (Partition below), the order of equal keys
// included, which a sysop's bulletins have always shown. Compared text by
// text, that quicksort is quadratic when many uploads share a name (a name
// compared with an equal one comes out as "before" whichever is which, so
// every partition splits off one element) and on some orders of distinct
// names. So it is not compared text by text: each key is ranked once, with
// the order of the comparison, and the partitions are carried out on the
// ranks. Scanning ranks element by element is quick while the quicksort
// behaves; once the scans have passed more elements than a balanced
// quicksort would, a tree over the positions takes over, which finds the
// next element that stops either scan in O(log n); a partition makes at
// most as many exchanges as its smaller side holds. The whole sort takes
// O(n log n) comparisons of keys and O(n log^2 n) steps on any input, and
// ends in the same order, the same index and links, and the same counts as
// the quicksort done step by step.
//
// It takes memory beyond its bounds stack: 30 bytes an element while the
// keys are ranked (under 400 KB at the store's largest, 13,049 elements),
// then 8 bytes an element and, once the tree takes over, 8 bytes a position
// rounded up to a power of two (under 300 KB in all), and 13 bytes an
// element to write the index; the order handed back keeps 2 bytes an
// element.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "common/coding.h"
#include "dos/record_store.h"

namespace freshet {

using namespace store_layout;

namespace {

// A key as the comparison reads it: the bytes of a text from the key's first
// character on, `real` of them inside the text and zeros after them (a key
// that reaches past the end of a text reads zeros there), `length` in all.
struct Key {
  const uint8_t* bytes;
  uint32_t real;
  uint32_t length;
};

// Keys compare byte by byte as unsigned values; when the shorter key is used
// up, the shorter is the smaller.
int CompareKeys(const Key& a, const Key& b) {
  const uint32_t n = std::min(a.length, b.length);
  const uint32_t both = std::min({a.real, b.real, n});
  if (both > 0) {
    const int order = std::memcmp(a.bytes, b.bytes, both);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  // Beyond `both`, at most one key has bytes of its text left; the other
  // reads zeros.
  for (uint32_t k = both; k < std::min(a.real, n); ++k) {
    if (a.bytes[k] != 0) return 1;
  }
  for (uint32_t k = both; k < std::min(b.real, n); ++k) {
    if (b.bytes[k] != 0) return -1;
  }
  if (a.length != b.length) return a.length < b.length ? -1 : 1;
  return 0;
}

// A key for sorting: its first 16 bytes as two numbers, most significant
// first, zeros after the key's end, so that comparing the numbers compares
// those bytes. Keys of at most 16 bytes that agree in them are told apart by
// their lengths alone; longer ones by CompareKeys.
struct Sortable {
  static constexpr uint32_t kBytes = 16;
  Sortable() = default;
  Sortable(const Key& key, uint16_t of) : length(key.length), element(of) {
    uint8_t first[kBytes] = {};
    const uint32_t real = std::min(key.real, kBytes);
    if (real > 0) std::memcpy(first, key.bytes, real);
    for (uint32_t k = 0; k < 8; ++k) {
      high = high << 8 | first[k];
      low = low << 8 | first[8 + k];
    }
  }
  uint64_t high = 0;
  uint64_t low = 0;
  uint32_t length = 0;
  uint16_t element = 0;
};

// Ranks are small numbers in the order of the keys: 2 for the smallest probe
// key, 4 for the next larger one and so on, and odd numbers for reference
// keys that fall between two probe keys. They fit 16 bits.
using Rank = uint16_t;
static_assert(2 * kMaximumElementSlots + 2 <= std::numeric_limits<Rank>::max());

// The largest and the smallest rank of every run of positions, as a binary
// tree over positions 0 to 2^k - 1; position 0 and those without an element
// pass no test.
class RankTree {
 public:
  // The tree of rank[1] to rank[size - 1].
  explicit RankTree(const std::vector<Rank>& rank) {
    while (leaves_ < rank.size()) leaves_ *= 2;
    largest_.assign(2 * size_t{leaves_}, 0);
    smallest_.assign(2 * size_t{leaves_}, std::numeric_limits<Rank>::max());
    for (size_t p = 1; p < rank.size(); ++p) {
      largest_[leaves_ + p] = smallest_[leaves_ + p] = rank[p];
    }
    for (uint32_t node = leaves_ - 1; node >= 1; --node) {
      largest_[node] = std::max(largest_[2 * node], largest_[2 * node + 1]);
      smallest_[node] = std::min(smallest_[2 * node], smallest_[2 * node + 1]);
    }
  }

  void Set(uint32_t position, Rank rank) {
    uint32_t node = leaves_ + position;
    largest_[node] = smallest_[node] = rank;
    // Up to the first node that stays as it was: those above it stay too.
    for (node /= 2; node >= 1; node /= 2) {
      const Rank largest = std::max(largest_[2 * node], largest_[2 * node + 1]);
      const Rank smallest = std::min(smallest_[2 * node], smallest_[2 * node + 1]);
      if (largest == largest_[node] && smallest == smallest_[node]) break;
      largest_[node] = largest;
      smallest_[node] = smallest;
    }
  }

  // The first (or, from_the_end, the last) position in [from, to), other
  // than skip, whose rank is above the threshold (or, !above, below it);
  // 0 when there is none. Positions are 1 or more.
  uint32_t Find(uint32_t from, uint32_t to, uint32_t skip, bool above, Rank threshold,
                bool from_the_end) const {
    const Test test{above, threshold};
    uint32_t found = Find(1, 0, leaves_, from, to, test, from_the_end);
    if (found != skip || found == 0) return found;
    return from_the_end ? Find(1, 0, leaves_, from, skip, test, true)
                        : Find(1, 0, leaves_, skip + 1, to, test, false);
  }

 private:
  struct Test {
    bool above;
    Rank threshold;
  };
  bool Passes(uint32_t node, const Test& test) const {
    return test.above ? largest_[node] > test.threshold : smallest_[node] < test.threshold;
  }
  // Node `node` covers positions [begin, end).
  uint32_t Find(uint32_t node, uint32_t begin, uint32_t end, uint32_t from, uint32_t to,
                const Test& test, bool from_the_end) const {
    if (end <= from || begin >= to || !Passes(node, test)) return 0;
    if (end - begin == 1) return begin;
    const uint32_t middle = begin + (end - begin) / 2;
    const uint32_t first = from_the_end ? 2 * node + 1 : 2 * node;
    const uint32_t second = from_the_end ? 2 * node : 2 * node + 1;
    const uint32_t first_begin = from_the_end ? middle : begin;
    const uint32_t first_end = from_the_end ? end : middle;
    const uint32_t second_begin = from_the_end ? begin : middle;
    const uint32_t second_end = from_the_end ? middle : end;
    const uint32_t found = Find(first, first_begin, first_end, from, to, test, from_the_end);
    if (found != 0) return found;
    return Find(second, second_begin, second_end, from, to, test, from_the_end);
  }

  uint32_t leaves_ = 1;
  std::vector<Rank> largest_;
  std::vector<Rank> smallest_;
};

}  // namespace

// One run of the sort over one store.
//
// How two elements compare. A probe a is compared with a reference b (in a
// partition b is the pivot; in the two-element step a is the first element
// and b the second). a's key has key_length characters (0: a's whole text),
// b's is always b's whole text; the shorter of the two is compared byte by
// byte from the key's start, then the lengths decide. So an element stands
// for two keys: as a probe, the key_length bytes of its text from the key's
// start (its whole text for key_length 0), and as a reference, its text's
// bytes from there, as many as the text has but no more than the probe
// key's length, and one more (its value never compared) when the text is
// longer than key_length. Comparing a with b is comparing a's probe key with
// b's reference key (CompareKeys); an element compared with itself is equal.
//
// A reference key is its element's probe key, or that key with one more
// byte (which comes just after it among the probe keys, all of one length),
// or a proper prefix of it (a text shorter than key_length: it comes just
// before the first probe key that starts with it). So one sort of the probe
// keys ranks both.
class RecordStore::SortRun {
 public:
  SortRun(Slot& slot, uint32_t last, bool descending, int16_t key_start, int16_t key_length,
          StoreSortStatistics& statistics)
      : slot_(slot),
        last_(last),
        descending_(descending),
        key_skip_(key_start > 1 ? static_cast<uint32_t>(key_start - 1) : 0),
        key_length_(key_length),
        statistics_(statistics) {}

  // Sorts elements 1 to last and hands back the order: the element numbers
  // that stood before the sort at positions 1 to last, in their new order.
  std::vector<uint16_t> Sort() {
    RankKeys();
    Partition();
    WriteIndex();
    return std::vector<uint16_t>(at_.begin() + 1, at_.end());
  }

 private:
  // Element e's probe key; text_length := the length of e's text.
  Key ProbeKey(uint32_t e, uint32_t* text_length) const {
    const TextSpan text = Text(slot_, e);
    const uint32_t length = text.present ? text.length : 0;
    *text_length = length;
    // key_length 0: as many characters as the text has, from the key's
    // start (zeros past the text's end); a negative one reads nothing.
    const uint32_t key_length =
        key_length_ == 0 ? length : static_cast<uint32_t>(std::max<int32_t>(key_length_, 0));
    const uint32_t real = std::min(length > key_skip_ ? length - key_skip_ : 0, key_length);
    const uint8_t* bytes = real > 0 ? slot_.bytes.data() + text.position + key_skip_ : nullptr;
    return Key{bytes, real, key_length};
  }

  // Gives every element of 1 to last its probe rank and its reference rank.
  void RankKeys() {
    std::vector<Sortable> by_key(last_);
    uint32_t text_length = 0;
    for (uint32_t e = 1; e <= last_; ++e) {
      by_key[e - 1] = Sortable(ProbeKey(e, &text_length), static_cast<uint16_t>(e));
    }
    auto compare = [&](const Sortable& a, const Sortable& b) {
      ++statistics_.key_comparisons;
      if (a.high != b.high) return a.high < b.high ? -1 : 1;
      if (a.low != b.low) return a.low < b.low ? -1 : 1;
      if (a.length <= Sortable::kBytes && b.length <= Sortable::kBytes) {
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
      }
      uint32_t unused = 0;
      return CompareKeys(ProbeKey(a.element, &unused), ProbeKey(b.element, &unused));
    };
    std::sort(by_key.begin(), by_key.end(),
              [&](const Sortable& a, const Sortable& b) { return compare(a, b) < 0; });
    // The distinct probe keys in order, each by one element that has it.
    std::vector<uint16_t> distinct;
    probe_rank_.assign(last_ + 1, 0);
    for (size_t k = 0; k < by_key.size(); ++k) {
      if (k == 0 || compare(by_key[k - 1], by_key[k]) != 0) distinct.push_back(by_key[k].element);
      probe_rank_[by_key[k].element] = static_cast<Rank>(2 * distinct.size());
    }
    by_key = std::vector<Sortable>();

    reference_rank_.assign(last_ + 1, 0);
    for (uint32_t e = 1; e <= last_; ++e) {
      const Key probe = ProbeKey(e, &text_length);
      if (key_length_ == 0 || (key_length_ > 0 && text_length == probe.length)) {
        reference_rank_[e] = probe_rank_[e];  // the probe key itself
      } else if (key_length_ < 0 || text_length > probe.length) {
        // The probe key and more. (A negative key length reads no byte:
        // every probe comes before every other element.)
        reference_rank_[e] = static_cast<Rank>(probe_rank_[e] + 1);
      } else {
        // A proper prefix of the probe key: just below the first probe key
        // that is not smaller.
        const Key reference{probe.bytes, std::min(probe.real, text_length), text_length};
        uint32_t unused = 0;
        const auto first_not_smaller =
            std::partition_point(distinct.begin(), distinct.end(), [&](uint16_t d) {
              ++statistics_.key_comparisons;
              return CompareKeys(ProbeKey(d, &unused), reference) < 0;
            });
        reference_rank_[e] = static_cast<Rank>(2 * (first_not_smaller - distinct.begin()) + 1);
      }
    }
  }

  // The quicksort over positions 1 to last, on the ranks. The stack holds
  // exclusive upper bounds of the pending ranges (bounds[1] is the whole
  // range's); lo is the first position of the range being worked on. The
  // middle position of a range holds its pivot; the part before the pivot
  // is sorted before the part after it. The stack grows as far as the input
  // needs, so the order is always the one of an unlimited stack.
  //
  // In a partition the scan up from the start stops at an element that
  // belongs after the pivot, the scan down from the end at one that belongs
  // before it (never at the pivot itself), and the two are exchanged; where
  // the scans meet, the pivot takes its place. The counts are those of the
  // scans done element by element.
  void Partition() {
    at_.resize(last_ + 1);
    moved_.assign(last_ + 1, false);
    rank_at_.assign(last_ + 1, 0);
    for (uint32_t p = 1; p <= last_; ++p) {
      at_[p] = static_cast<uint16_t>(p);
      rank_at_[p] = probe_rank_[p];
    }
    // A quicksort whose partitions split their ranges anywhere near the
    // middle scans about 1.4 n log2 n elements in all.
    uint32_t log2 = 1;
    while ((uint32_t{1} << log2) < last_) ++log2;
    scan_budget_ = 4 * uint64_t{last_} * log2;

    std::vector<uint32_t> bounds{0, last_ + 1};
    size_t level = 1;
    uint32_t lo = 1;
    statistics_.deepest_level = 1;
    for (;;) {
      const uint32_t hi = bounds[level];
      if (hi - lo < 3) {
        if (hi - lo == 2) {
          ++statistics_.comparisons;
          if (After(rank_at_[lo], reference_rank_[at_[lo + 1]])) Exchange(lo, lo + 1);
        }
        lo = bounds[level] + 1;
        --level;
        if (level == 0) break;
        continue;
      }

      uint32_t i = lo - 1;
      uint32_t j = hi;
      const uint32_t m = (i + j) / 2;
      const Rank pivot = reference_rank_[at_[m]];
      for (;;) {
        const uint32_t up = FindStop(i + 1, j, m, pivot, /*up=*/true);
        statistics_.comparisons += up != 0 ? up - i : j - 1 - i;
        i = up != 0 ? up : j;
        if (i == j) break;
        const uint32_t down = FindStop(i + 1, j, m, pivot, /*up=*/false);
        statistics_.comparisons += down != 0 ? j - down : j - 1 - i;
        j = down != 0 ? down : i;
        if (j == i) break;
        Exchange(i, j);
      }
      // The scans have met at p = i = j; put the pivot in its place.
      const uint32_t p = i;
      if (i > m) --i;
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
    tree_.reset();
  }

  // Whether a probe of that rank belongs after a reference of that rank.
  bool After(Rank probe, Rank reference) const {
    return descending_ ? probe < reference : probe > reference;
  }

  // Where the scan up (the first position in [from, to) whose element
  // belongs after the pivot) or the scan down (the last one whose element
  // belongs before it) stops; the pivot's position is passed over. 0 when
  // the scan runs through.
  uint32_t FindStop(uint32_t from, uint32_t to, uint32_t pivot_at, Rank pivot, bool up) {
    // After the pivot: above it ascending, below it descending.
    const bool above = up != descending_;
    if (tree_ != nullptr) return tree_->Find(from, to, pivot_at, above, pivot, !up);
    const uint32_t width = to - from;
    uint32_t stop = 0;
    uint32_t k = 0;
    while (k < width && stop == 0) {
      const uint32_t p = up ? from + k : to - 1 - k;
      const Rank rank = rank_at_[p];
      if (p != pivot_at && (above ? rank > pivot : rank < pivot)) stop = p;
      ++k;
    }
    scanned_ += k;
    // Scanning so far past what a balanced quicksort scans: the partitions
    // are lopsided (equal names, or an unlucky order). From here on the tree
    // finds every stop.
    if (scanned_ > scan_budget_) {
      tree_ = std::make_unique<RankTree>(rank_at_);
      statistics_.tree_took_over = true;
    }
    return stop;
  }

  void Exchange(uint32_t a, uint32_t b) {
    if (a == b) return;
    ++statistics_.exchanges;
    std::swap(at_[a], at_[b]);
    std::swap(rank_at_[a], rank_at_[b]);
    moved_[at_[a]] = moved_[at_[b]] = true;
    if (tree_ != nullptr && rank_at_[a] != rank_at_[b]) {
      tree_->Set(a, rank_at_[a]);
      tree_->Set(b, rank_at_[b]);
    }
  }

  // Puts each index entry where its element now stands and rewrites the link
  // of every text whose element moved (as exchanging two elements does; an
  // element exchanged back to its place counts as moved). Texts stay where
  // they are.
  void WriteIndex() {
    const uint32_t first = EntryPosition(1);
    std::vector<uint8_t> old(slot_.bytes.begin() + first,
                             slot_.bytes.begin() + EntryPosition(last_ + 1));
    for (uint32_t p = 1; p <= last_; ++p) {
      const uint32_t from = EntryPosition(at_[p]) - first;
      for (uint32_t k = 0; k < kIndexEntryBytes; ++k) {
        WriteFixed8(slot_.bytes, EntryPosition(p) + k, old[from + k]);
      }
    }
    for (uint32_t p = 1; p <= last_; ++p) {
      if (!moved_[at_[p]]) continue;
      const TextSpan text = Text(slot_, p);
      if (text.present) {
        WriteFixed16(slot_.bytes, text.position - kRecordHeaderBytes + kRecordLink,
                     static_cast<uint16_t>(EntryPosition(p)));
      }
    }
  }

  Slot& slot_;
  const uint32_t last_;
  const bool descending_;
  const uint32_t key_skip_;
  const int32_t key_length_;
  StoreSortStatistics& statistics_;
  std::vector<Rank> probe_rank_;      // by element
  std::vector<Rank> reference_rank_;  // by element
  std::vector<uint16_t> at_;          // at_[position] = the element that stood at it before
  std::vector<Rank> rank_at_;         // by position: the probe rank of the element there
  std::vector<bool> moved_;           // by element: exchanged at least once
  uint64_t scanned_ = 0;              // positions scanned element by element
  uint64_t scan_budget_ = 0;          // how many before the tree takes over
  std::unique_ptr<RankTree> tree_;    // the probe rank at each position, once it has
};

void RecordStore::StoreSort(int32_t& last, int16_t& store, int16_t& order, int16_t& key_start,
                            int16_t& key_length, int16_t& result_code) {
  sort_statistics_ = StoreSortStatistics{};
  sort_order_.clear();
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
  SortRun run(*slot, static_cast<uint32_t>(last), order == 2, key_start, key_length,
              sort_statistics_);
  sort_order_ = run.Sort();
  result_code = kStoreOk;
}

}  // namespace freshet
