// The record store's sort, by every key and order, against a plain ordering,
// deep and full.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dos/record_store.h"
#include "testing/record_store_fixture.h"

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

// An input on which every middle pivot is the largest element of its range:
// each partition only splits off the pivot, so the pending bounds pile up
// far past 503. Built by following the element positions of the partition
// step by hand: the pivot at floor(h / 2 + 1/2) of range 1..h scans to the
// end and is then exchanged with position h.
std::vector<int> DeepInput(int n) {
  // Position 0 stays unused, so that positions match the store's element numbers from 1.
  std::vector<int> at(static_cast<size_t>(n) + 1);  // at[position] = original element
  for (int p = 1; p <= n; ++p) at[p] = p;
  std::vector<int> value(static_cast<size_t>(n) + 1, 0);
  int next_value = n;
  // Stops at 3 because a range of two elements is compared directly, without a pivot.
  for (int h = n; h >= 3; --h) {
    // The sort's own midpoint for lo = 1: i starts at 0 and j at h + 1.
    const int m = (0 + h + 1) / 2;
    // The element now at the pivot position gets the largest value left. For n = 5 the result is
    // 2, 4, 5, 3, 1: pivot 5 goes to position 5, leaving 2, 4, 1, 3, whose pivot 4 is again the
    // largest.
    value[at[m]] = next_value--;
    // Mirrors the sort's exchange of pivot and last element, so the next round sees the positions
    // the sort will see.
    std::swap(at[m], at[h]);
  }
  value[at[1]] = next_value--;
  value[at[2]] = next_value--;
  return value;  // value[e] for elements 1 to n
}

TEST_F(RecordStoreTest, SortDeeperThan503Bounds) {
  const int n = 1500;
  const std::vector<int> value = DeepInput(n);
  ASSERT_EQ(Allocate(1, 200000, n), kStoreOk);
  char text[24];
  for (int e = 1; e <= n; ++e) {
    // The zero padding makes byte order equal numeric order: K00002 comes before K00010.
    std::snprintf(text, sizeof text, "K%05d.ZIP", value[e]);
    ASSERT_EQ(Put(1, e, text), kStoreOk);
  }
  ASSERT_EQ(Sort(n, 1, 0, 1, 12), kStoreOk);
  EXPECT_GT(store_.last_sort_statistics().deepest_level, 503u);
  // Ranges of 1500 down to 3 elements are partitioned once each, 1498 times, and each adds one
  // bound to the initial one: 1499.
  EXPECT_EQ(store_.last_sort_statistics().deepest_level, static_cast<uint32_t>(n - 1));
  for (int e = 1; e <= n; ++e) {
    // The values are a permutation of 1 to n, so element e must end up with exactly number e.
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

// --- Damaged bytes ----------------------------------------------------------

}  // namespace
}  // namespace freshet
