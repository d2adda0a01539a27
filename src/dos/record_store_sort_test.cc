// The record store's sort, by every key and order, against a plain ordering,
// deep and full.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dos/record_store.h"
#include "testing/record_store_fixture.h"
#include "testing/sort_orders.h"

namespace freshet {
namespace {

using namespace store_layout;

// Covers the ranges the sort settles without a partition: a width below 2 needs no comparison, and
// a width of 2 takes one comparison and at most one exchange.
TEST_F(RecordStoreTest, SortOfNoOneAndTwoElements) {
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  ASSERT_EQ(Put(1, 1, "ZEBRA"), kStoreOk);
  ASSERT_EQ(Put(1, 2, "APPLE"), kStoreOk);
  for (int32_t last : {0, 1}) {
    ASSERT_EQ(Sort(last, 1, 0, 1, 12), kStoreOk);
    // StoreSort resets its statistics on entry, so the 0 belongs to this call alone.
    EXPECT_EQ(store_.last_sort_statistics().comparisons, 0u);
    EXPECT_EQ(Text(1, 1), "ZEBRA");
  }
  // The 12-character key is cut to the reference's 5 characters; "Z" is above "A", so the two
  // index entries change places.
  ASSERT_EQ(Sort(2, 1, 0, 1, 12), kStoreOk);
  EXPECT_EQ(store_.last_sort_statistics().comparisons, 1u);
  EXPECT_EQ(Text(1, 1), "APPLE");
  EXPECT_EQ(Text(1, 2), "ZEBRA");
  ExpectLinksPointBack(1, 10);

  // Count 10 gives elements 0 to 10, so 11 is the first last that is refused. These refusals come
  // before any exchange, which the final check of element 1 confirms.
  EXPECT_EQ(Sort(11, 1, 0, 1, 12), kStoreBadElement);
  EXPECT_EQ(Sort(-1, 1, 0, 1, 12), kStoreBadElement);
  EXPECT_EQ(Sort(2, 2, 0, 1, 12), kStoreNotCreated);
  EXPECT_EQ(Text(1, 1), "APPLE");
}

// One input and the exact sequence the sort must leave, including the order of equal keys, which
// depends on the partition's steps and not on a stability rule.
struct SortCase {
  const char* what;
  std::vector<const char*> texts;  // elements 1 to n; "" = no text
  int16_t order;
  int16_t key_start;
  int16_t key_length;
  std::vector<const char*> expected;
};

TEST_F(RecordStoreTest, SortByKeysAndOrders) {
  // Several expectations rest on Compare limiting only the probe to key_length while the reference
  // keeps its whole length. Two SAME.ZIP texts agree in 12 bytes, then 12 is less than the
  // reference's length, so the probe counts as smaller: ascending leaves the pair alone,
  // descending exchanges it. In the last case all key bytes read as 0 and the lengths decide:
  // probe "AB" counts as 3 against 1 for reference "A", so "A" moves to the front.
  const SortCase cases[] = {
      {"two equal names ascending keep their places",
       {"SAME.ZIP       1 first", "SAME.ZIP       2 second"},
       0,
       1,
       12,
       {"SAME.ZIP       1 first", "SAME.ZIP       2 second"}},
      {"two equal names descending are exchanged",
       {"SAME.ZIP       1 first", "SAME.ZIP       2 second"},
       2,
       1,
       12,
       {"SAME.ZIP       2 second", "SAME.ZIP       1 first"}},
      // Equal names compare as "probe before reference" whichever is which;
      // the partition then moves the pivot to the end of its range.
      {"three equal names ascending",
       {"SAME.ZIP       1", "SAME.ZIP       2", "SAME.ZIP       3"},
       0,
       1,
       12,
       {"SAME.ZIP       1", "SAME.ZIP       3", "SAME.ZIP       2"}},
      {"three equal names descending",
       {"SAME.ZIP       1", "SAME.ZIP       2", "SAME.ZIP       3"},
       2,
       1,
       12,
       {"SAME.ZIP       2", "SAME.ZIP       3", "SAME.ZIP       1"}},
      {"ascending by name",
       {"DELTA", "ALPHA", "CHARLIE", "BRAVO", "ECHO"},
       0,
       1,
       12,
       {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}},
      {"descending by name",
       {"DELTA", "ALPHA", "CHARLIE", "BRAVO", "ECHO"},
       2,
       1,
       0,
       {"ECHO", "DELTA", "CHARLIE", "BRAVO", "ALPHA"}},
      {"small letters after capitals",
       {"abc", "ABC", "Abc", "aBC"},
       0,
       0,
       0,
       {"ABC", "Abc", "aBC", "abc"}},
      {"bytes compare unsigned",
       {"\xE9t\xE9", "zzz", "\x80", "A"},
       0,
       1,
       0,
       {"A", "zzz", "\x80", "\xE9t\xE9"}},
      {"a key from the third character",
       {"XXb1", "YYa2", "ZZc3"},
       0,
       3,
       2,
       {"YYa2", "XXb1", "ZZc3"}},
      {"a shorter text is the smaller",
       {"ABCD", "AB", "ABC", "A"},
       0,
       1,
       0,
       {"A", "AB", "ABC", "ABCD"}},
      {"no text sorts first", {"B", "", "A", ""}, 0, 1, 12, {"", "", "A", "B"}},
      {"a key beyond the text reads as zeros", {"AB", "A", "ABC"}, 0, 5, 3, {"A", "AB", "ABC"}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = static_cast<int32_t>(c.texts.size());
    // The slot is not released between cases: asking for the same size again empties the store and
    // rebuilds it in place, so no text of the previous case remains.
    ASSERT_EQ(Allocate(1, 5000, 20), kStoreOk);
    for (int32_t e = 1; e <= n; ++e) ASSERT_EQ(Put(1, e, c.texts[e - 1]), kStoreOk);
    ASSERT_EQ(Sort(n, 1, c.order, c.key_start, c.key_length), kStoreOk);
    for (int32_t e = 1; e <= n; ++e) EXPECT_EQ(Text(1, e), c.expected[e - 1]) << e;
    ExpectLinksPointBack(1, 20);
  }
}

// Random upload lines with many shared names, sorted by the 12-character
// name: the same lines come out, ordered by name, whatever the seed.
TEST_F(RecordStoreTest, SortAgreesWithAPlainOrderingOnRandomData) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // n runs from 0 to 699, so an empty range can occur too, and elements above n stay without
    // text.
    const int32_t n = static_cast<int32_t>(rng() % 700);
    const int16_t order = seed % 2 == 0 ? 2 : 0;
    ASSERT_EQ(Allocate(1, 200000, 1000), kStoreOk);
    std::vector<std::string> names;
    // Between 1 and 40 names serve all lines of a seed, which forces many equal keys; seed 40
    // leaves a single name for every line.
    for (int i = 0; i < 1 + static_cast<int>(seed % 40); ++i) names.push_back(UploadName(rng));
    std::vector<std::string> lines;
    for (int32_t e = 1; e <= n; ++e) {
      lines.push_back(UploadLine(rng, names[rng() % names.size()]));
      ASSERT_EQ(Put(1, e, lines.back()), kStoreOk);
    }
    ASSERT_EQ(Sort(n, 1, order, 1, 12), kStoreOk);

    std::vector<std::string> sorted;
    for (int32_t e = 1; e <= n; ++e) sorted.push_back(Text(1, e));
    // Only the keys are compared in sequence, because lines with the same name may come out in any
    // order among themselves.
    std::vector<std::string> expected_keys, keys;
    for (const std::string& l : lines) expected_keys.push_back(l.substr(0, 12));
    for (const std::string& l : sorted) keys.push_back(l.substr(0, 12));
    std::sort(expected_keys.begin(), expected_keys.end(),
              [](const std::string& a, const std::string& b) {
                return std::lexicographical_compare(
                    a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                      // Plain char may be signed, while the store compares bytes as unsigned
                      // values; without the casts, bytes from 0x80 up could sort first here.
                      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                    });
              });
    if (order == 2) std::reverse(expected_keys.begin(), expected_keys.end());
    EXPECT_EQ(keys, expected_keys);
    // With both sides sorted in full, a line that was lost, doubled or altered shows up even where
    // its key looks right.
    std::vector<std::string> a = lines, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    ExpectLinksPointBack(1, 1000);
    ASSERT_EQ(Release(1), kStoreOk);
  }
}

TEST_F(RecordStoreTest, SortDeeperThan503Bounds) {
  const int n = 1500;
  const std::vector<int> value = AdversarialOrder(n);
  ASSERT_EQ(Allocate(1, 200000, n), kStoreOk);
  char text[24];
  for (int e = 1; e <= n; ++e) {
    std::snprintf(text, sizeof text, "K%05d.ZIP", value[e]);
    ASSERT_EQ(Put(1, e, text), kStoreOk);
  }
  ASSERT_EQ(Sort(n, 1, 0, 1, 12), kStoreOk);
  EXPECT_GT(store_.last_sort_statistics().deepest_level, 503u);
  EXPECT_EQ(store_.last_sort_statistics().deepest_level, static_cast<uint32_t>(n - 1));
  for (int e = 1; e <= n; ++e) {
    std::snprintf(text, sizeof text, "K%05d.ZIP", e);
    ASSERT_EQ(Text(1, e), text) << e;
  }
  ExpectLinksPointBack(1, n);
}

TEST_F(RecordStoreTest, SortOfAFullIndex) {
  // The largest count allowed: 13,050 slots with element 0. The last entry lies at byte 65,245,
  // which still fits the 16-bit link that an exchange rewrites.
  const int32_t n = 13049;
  ASSERT_EQ(Allocate(1, 1048560, n), kStoreOk);
  std::mt19937 rng(7);
  for (int32_t e = 1; e <= n; ++e) {
    ASSERT_EQ(Put(1, e, UploadName(rng) + "    44,123 12/06/26    12 A file"), kStoreOk);
  }
  // The second pass starts from the ascending result of the first, so it also covers input in
  // exactly the opposite order.
  for (int16_t order : {int16_t{0}, int16_t{2}}) {
    ASSERT_EQ(Sort(n, 1, order, 1, 12), kStoreOk);
    std::string previous = Text(1, 1).substr(0, 12);
    for (int32_t e = 2; e <= n; ++e) {
      const std::string key = Text(1, e).substr(0, 12);
      // Equal neighbours are accepted, since random names may repeat.
      ASSERT_TRUE(order == 2 ? key <= previous : previous <= key) << e;
      previous = key;
    }
  }
  ExpectLinksPointBack(1, n);
}

TEST_F(RecordStoreTest, SortHandsBackItsOrder) {
  ASSERT_EQ(Allocate(1, 5000, 10), kStoreOk);
  const char* const texts[] = {"CHARLIE", "ALPHA", "DELTA", "BRAVO"};
  for (int32_t e = 1; e <= 4; ++e) ASSERT_EQ(Put(1, e, texts[e - 1]), kStoreOk);
  ASSERT_EQ(Sort(4, 1, 0, 1, 0), kStoreOk);
  // ALPHA was element 2, BRAVO 4, CHARLIE 1, DELTA 3.
  EXPECT_EQ(store_.last_sort_order(), (std::vector<uint16_t>{2, 4, 1, 3}));
  ASSERT_EQ(Sort(2, 1, 2, 1, 0), kStoreOk);
  EXPECT_EQ(store_.last_sort_order(), (std::vector<uint16_t>{2, 1}));
  ASSERT_EQ(Sort(0, 1, 0, 1, 0), kStoreOk);
  EXPECT_EQ(store_.last_sort_order(), std::vector<uint16_t>{});
  ASSERT_EQ(Sort(4, 1, 0, 1, 0), kStoreOk);
  EXPECT_EQ(Sort(11, 1, 0, 1, 0), kStoreBadElement);
  EXPECT_EQ(store_.last_sort_order(), std::vector<uint16_t>{});
}

// --- The quicksort step by step -----------------------------------------------
//
// The reference that the store's sort is checked against: the quicksort
// carried out one comparison and one exchange at a time, on a copy of a
// store's bytes that it reads with its own decoding of the layout (a store
// as puts make it: an entry with an offset has a text, in block `block`,
// 64 KB from the one before).
class StepByStepSort {
 public:
  StepByStepSort(const ZeroedBytes& bytes, int32_t count) : bytes_(bytes) {
    const uint32_t cleared = static_cast<uint32_t>(count + 1) * 5 + 256;
    first_block_ = ((cleared / 2 + 1) * 2 + 15) / 16 * 16;
  }

  void Sort(uint16_t last, int16_t order, int16_t key_start, int16_t key_length) {
    descending_ = order == 2;
    key_skip_ = key_start > 1 ? key_start - 1 : 0;
    key_length_ = key_length;
    order_.resize(last + 1u);
    for (uint16_t k = 0; k <= last; ++k) order_[k] = k;
    std::vector<uint16_t> bounds = {0, static_cast<uint16_t>(last + 1)};
    size_t level = 1;
    uint16_t lo = 1;
    statistics_.deepest_level = 1;
    for (;;) {
      const uint16_t hi = bounds[level];
      if (hi - lo < 3) {
        if (hi - lo == 2) {
          const int c = Compare(lo, lo + 1);
          if (descending_ ? c < 0 : c > 0) Exchange(lo, lo + 1);
        }
        lo = static_cast<uint16_t>(bounds[level] + 1);
        if (--level == 0) break;
        continue;
      }
      uint16_t i = static_cast<uint16_t>(lo - 1);
      uint16_t j = hi;
      const uint16_t m = static_cast<uint16_t>((i + j) / 2);
      for (bool met = false; !met;) {
        if (++i == j) break;
        int c = Compare(i, m);
        if (descending_ ? c >= 0 : c <= 0) continue;
        for (;;) {
          if (--j == i) {
            met = true;
            break;
          }
          c = Compare(j, m);
          if (descending_ ? c <= 0 : c >= 0) continue;
          Exchange(i, j);
          break;
        }
      }
      const uint16_t p = i;
      if (i > m) --i;
      if (m != p) Exchange(m, i);
      if (++level == bounds.size()) bounds.push_back(0);
      bounds[level] = i;
      statistics_.deepest_level = std::max(statistics_.deepest_level, uint32_t(level));
    }
  }

  const ZeroedBytes& bytes() const { return bytes_; }
  // At k - 1: the element that stood at k before the sort.
  std::vector<uint16_t> order() const { return {order_.begin() + 1, order_.end()}; }
  const StoreSortStatistics& statistics() const { return statistics_; }

 private:
  struct Entry {
    bool present;
    size_t position;  // of the first character
    int32_t length;
  };
  Entry EntryOf(uint16_t e) const {
    const size_t at = e * 5u;
    const uint16_t offset = ReadFixed16(bytes_, at + 1);
    if (offset == 0) return {false, 0, 0};
    return {true, first_block_ + bytes_[at] * 65536u + offset, ReadFixed16(bytes_, at + 3)};
  }
  uint8_t Byte(const Entry& text, int32_t at) const {
    return at < text.length ? bytes_[text.position + static_cast<size_t>(at)] : 0;
  }

  // Probe a against reference b: a's key has key_length characters (0: its
  // whole text), b's is b's whole text.
  int Compare(uint16_t a, uint16_t b) {
    ++statistics_.comparisons;
    if (a == b) return 0;
    const Entry text_a = EntryOf(a), text_b = EntryOf(b);
    const int32_t length_a = key_length_ != 0 ? key_length_ : text_a.length;
    const int32_t length_b = text_b.length;
    if (length_a == 0) return length_b == 0 ? 0 : -1;
    for (int32_t k = 0; k < std::min(length_a, length_b); ++k) {
      const uint8_t byte_a = Byte(text_a, key_skip_ + k), byte_b = Byte(text_b, key_skip_ + k);
      if (byte_a != byte_b) return byte_a < byte_b ? -1 : 1;
    }
    return length_a < length_b ? -1 : (length_a > length_b ? 1 : 0);
  }

  void Exchange(uint16_t a, uint16_t b) {
    if (a == b) return;
    ++statistics_.exchanges;
    const Entry text_a = EntryOf(a), text_b = EntryOf(b);
    if (text_a.present) WriteFixed16(bytes_, text_a.position - 2, static_cast<uint16_t>(b * 5));
    if (text_b.present) WriteFixed16(bytes_, text_b.position - 2, static_cast<uint16_t>(a * 5));
    for (size_t k = 0; k < 5; ++k) std::swap(bytes_[a * 5u + k], bytes_[b * 5u + k]);
    std::swap(order_[a], order_[b]);
  }

  ZeroedBytes bytes_;
  size_t first_block_ = 0;
  bool descending_ = false;
  int32_t key_skip_ = 0;
  int32_t key_length_ = 0;
  std::vector<uint16_t> order_;
  StoreSortStatistics statistics_;
};

// How a sort is asked for, and the texts it sorts: value v of element e
// becomes text(v, e); -1 is an element without text.
struct SortParameters {
  const char* name;
  int16_t order;
  int16_t key_start;
  int16_t key_length;
  std::string (*text)(int value, int element);
};

// An upload line: the name field of v, then size, date, downloads and a
// description that differ from element to element (35 characters or more).
std::string UploadText(int value, int element) {
  char rest[64];
  std::snprintf(rest, sizeof rest, "%9d12/20/26%6d Upload %d", element * 37 % 100000,
                element % 1000, element);
  return OrderedName(value) + rest;
}

// An upload line whose name shares its first 8 characters with every other:
// "ICONEDIT." and three characters that follow v's order.
std::string SharedStemText(int value, int element) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = "ICONEDIT.";
  for (int d = 36 * 36; d >= 1; d /= 36) name += kDigits[value / d % 36];
  return name + UploadText(value, element).substr(12);
}

// Short and long texts whose keys and lengths overlap: one letter and a tail
// of 0 to 21 characters (a zero byte among them, two that differ only in
// their 21st character), the same for equal values.
std::string ShortText(int value, int) {
  static const std::string kTails[] = {"",
                                       "BC",
                                       std::string("BC\0", 3),
                                       "BCDEF",
                                       "BCDEFG",
                                       "BCDEFGHI",
                                       "BCDEFGHIJ",
                                       "BCDEFGHIJKLMNOPQRSTU",
                                       "BCDEFGHIJKLMNOPQRSTV",
                                       std::string("BCDEFGHIJKLMNOPQRSTU\0", 21)};
  return std::string(1, static_cast<char>('A' + value / 10 % 26)) + kTails[value % 10];
}

const SortParameters kSortParameters[] = {
    // The run's: ascending by the 12-character name field of lines longer
    // than it.
    {"ByTheNameField", 0, 1, 12, UploadText},
    {"ByTheNameFieldDescending", 2, 1, 12, UploadText},
    {"ByNameFieldsThatShareEightCharacters", 0, 1, 12, SharedStemText},
    {"WholeTexts", 0, 1, 0, ShortText},
    {"WholeTextsDescendingFromCharacter0", 2, 0, 0, ShortText},
    {"KeyLongerThanSomeTexts", 0, 1, 6, ShortText},
    {"KeyLongerThanSixteenCharacters", 0, 1, 18, ShortText},
    {"KeyPastTheEndOfTexts", 2, 3, 4, ShortText},
    {"NegativeKeyLength", 0, 1, -3, ShortText},
};

class SortAsStepByStep : public RecordStoreTest {
 protected:
  // Puts value[e - 1] as element e (with rng, some elements again, so that
  // texts lie out of element order with holes between), sorts both ways and
  // expects the same store bytes, order and counts.
  StoreSortStatistics ExpectSameAsStepByStep(const std::vector<int>& value, const SortParameters& p,
                                             std::mt19937* rng = nullptr) {
    const int32_t n = static_cast<int32_t>(value.size());
    const int32_t count = n + 3;
    EXPECT_EQ(Allocate(1, 2000 + n * 120, count), kStoreOk);
    auto text = [&](int32_t e, int variant) {
      return value[e - 1] < 0 ? std::string() : p.text(value[e - 1], e + variant);
    };
    for (int32_t e = 1; e <= n; ++e) EXPECT_EQ(Put(1, e, text(e, 0)), kStoreOk);
    if (rng != nullptr && n > 0) {
      for (int k = 0; k < n / 3; ++k) {
        const int32_t e = 1 + static_cast<int32_t>((*rng)() % n);
        EXPECT_EQ(Put(1, e, text(e, 5000)), kStoreOk);
      }
    }
    StepByStepSort reference(Bytes(1), count);
    reference.Sort(static_cast<uint16_t>(n), p.order, p.key_start, p.key_length);
    EXPECT_EQ(Sort(n, 1, p.order, p.key_start, p.key_length), kStoreOk);

    const ZeroedBytes& sorted = Bytes(1);
    EXPECT_EQ(sorted.size(), reference.bytes().size());
    const auto differ = std::mismatch(sorted.begin(), sorted.end(), reference.bytes().begin(),
                                      reference.bytes().end());
    EXPECT_TRUE(differ.first == sorted.end())
        << "the store's bytes differ first at " << (differ.first - sorted.begin());
    EXPECT_EQ(store_.last_sort_order(), reference.order());
    const StoreSortStatistics& got = store_.last_sort_statistics();
    EXPECT_EQ(got.comparisons, reference.statistics().comparisons);
    EXPECT_EQ(got.exchanges, reference.statistics().exchanges);
    EXPECT_EQ(got.deepest_level, reference.statistics().deepest_level);
    EXPECT_EQ(Release(1), kStoreOk);
    return got;
  }
};

// Shapes of input, as the values of elements 1 to n; lopsided ones make the
// run's sort, scanned element by element, quadratic.
struct SortShape {
  const char* name;
  std::vector<int> (*values)();
  bool lopsided = false;
};

std::vector<int> Repeat(int n, int v) {
  return std::vector<int>(static_cast<size_t>(n), v);
}
std::vector<int> Outlier(int n, int usual, int at, int outlier) {
  std::vector<int> value = Repeat(n, usual);
  value[static_cast<size_t>(at - 1)] = outlier;
  return value;
}
std::vector<int> Elements1To(const std::vector<int>& value) {
  return {value.begin() + 1, value.end()};
}
// Distinct names (odd values) with runs of 1 to 5 equal ones (even values)
// between them in name order; shuffled, or laid out in name order.
std::vector<int> Runs(bool shuffled) {
  std::vector<int> value;
  for (int k = 0; k < 60; ++k) {
    value.push_back(2 * k + 1);
    for (int r = 0; r <= k % 5; ++r) value.push_back(2 * k);
  }
  if (shuffled) std::shuffle(value.begin(), value.end(), std::mt19937(29));
  return value;
}

const SortShape kSortShapes[] = {
    {"AllOneName", [] { return Repeat(400, 3); }, true},
    {"AllOneNameSeven", [] { return Repeat(7, 3); }},
    {"TwoNamesAlternating",
     [] {
       std::vector<int> value;
       for (int e = 1; e <= 301; ++e) value.push_back(e % 2 == 0 ? 5 : 11);
       return value;
     },
     true},
    {"TwoNamesAlternatingTheOtherWay",
     [] {
       std::vector<int> value;
       for (int e = 1; e <= 300; ++e) value.push_back(e % 2 == 0 ? 11 : 5);
       return value;
     },
     true},
    {"OneSmallerOutlierFirst", [] { return Outlier(200, 20, 1, 2); }, true},
    {"OneGreaterOutlierInTheMiddle", [] { return Outlier(200, 20, 100, 40); }, true},
    {"OneSmallerOutlierInTheMiddle", [] { return Outlier(201, 20, 101, 2); }, true},
    {"OneGreaterOutlierLast", [] { return Outlier(200, 20, 200, 40); }, true},
    {"RunsOfEqualNamesBetweenDistinctOnes", [] { return Runs(true); }},
    {"RunsOfEqualNamesInNameOrder", [] { return Runs(false); }},
    {"DistinctInReverseOrder",
     [] {
       std::vector<int> value;
       for (int v = 300; v >= 1; --v) value.push_back(v);
       return value;
     }},
    {"AdversarialOrder", [] { return Elements1To(AdversarialOrder(1500)); }, true},
    {"MixedAdversarialOrder", [] { return Elements1To(MixedAdversarialOrder(1500, 10)); }, true},
    {"AdversarialOrderOfPairs", [] { return Elements1To(MixedAdversarialOrder(1500, 2)); }, true},
    {"SomeWithoutText",
     [] {
       std::vector<int> value;
       for (int e = 1; e <= 120; ++e) value.push_back(e % 7 == 0 ? -1 : e % 3);
       return value;
     }},
};

class SortShapeTest : public SortAsStepByStep,
                      public ::testing::WithParamInterface<std::tuple<SortShape, SortParameters>> {
};

TEST_P(SortShapeTest, SameAsStepByStep) {
  const auto& [shape, parameters] = GetParam();
  const StoreSortStatistics statistics = ExpectSameAsStepByStep(shape.values(), parameters);
  // These are the inputs that the tree is for.
  if (shape.lopsided && parameters.order == 0 && parameters.key_length == 12) {
    EXPECT_TRUE(statistics.tree_took_over) << statistics.comparisons << " comparisons";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SortShapeTest,
                         ::testing::Combine(::testing::ValuesIn(kSortShapes),
                                            ::testing::ValuesIn(kSortParameters)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

class SortParametersTest : public SortAsStepByStep,
                           public ::testing::WithParamInterface<SortParameters> {};

// Every store of 0 to 8 elements over an alphabet of three values (two for 7
// and 8 elements): the two- and three-element steps and their neighbours.
TEST_P(SortParametersTest, EverySmallStore) {
  for (int n = 0; n <= 8; ++n) {
    const int letters = n <= 6 ? 3 : 2;
    int patterns = 1;
    for (int k = 0; k < n; ++k) patterns *= letters;
    for (int pattern = 0; pattern < patterns; ++pattern) {
      std::vector<int> value;
      for (int k = 0, rest = pattern; k < n; ++k, rest /= letters) value.push_back(rest % letters);
      SCOPED_TRACE(::testing::Message() << n << " elements, pattern " << pattern);
      ExpectSameAsStepByStep(value, GetParam());
      if (HasFailure()) return;
    }
  }
}

// Many random stores with few names, some texts put again: what finds a
// sort that is not exact. Larger stores come out lopsided, for the tree.
TEST_P(SortParametersTest, RandomStoresWithFewNames) {
  bool tree = false;
  for (uint32_t seed = 1; seed <= 360; ++seed) {
    std::mt19937 rng(seed);
    const int n = static_cast<int>(seed <= 330 ? rng() % 61 : 200 + rng() % 500);
    const int names = 1 + static_cast<int>(rng() % 5);
    std::vector<int> value;
    for (int e = 0; e < n; ++e) {
      value.push_back(rng() % 16 == 0 ? -1 : static_cast<int>(rng() % names) * 7);
    }
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << n << " elements");
    tree |= ExpectSameAsStepByStep(value, GetParam(), &rng).tree_took_over;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(tree);
}

INSTANTIATE_TEST_SUITE_P(Parameters, SortParametersTest, ::testing::ValuesIn(kSortParameters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace freshet
