// The record store at its largest: 13,049 upload lines of 35 to 110
// characters put in, sorted by the 12-character file name, read back; and
// the sort of 12,000 new uploads whose names are random, all the same, or in
// the quicksort's adversarial order (target: at most 2 times the random
// names).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "dos/record_store.h"
#include "testing/sort_orders.h"

namespace freshet {
namespace {

constexpr int32_t kEntries = 13049;
constexpr int32_t kLargestStore = 1048560;

// An upload name of 1 to 8 characters and a common extension.
std::string UploadName(std::mt19937& rng) {
  static const char* const kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "RAR"};
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::string name;
  const size_t length = 1 + rng() % 8;
  for (size_t i = 0; i < length; ++i) name += kCharacters[rng() % (sizeof kCharacters - 1)];
  return name + "." + kExtensions[rng() % 7];
}

// One line as the file database scan lays it out: name padded to 12, size,
// date and downloads (35 characters in all), then a description of up to 75
// characters; about one upload in seven has none.
std::string UploadLine(std::mt19937& rng, const std::string& name) {
  static const char* const kWords[] = {"Utility", "for",    "DOS",  "shareware", "game",
                                       "v2.1",    "the",    "BBS",  "door",      "archive",
                                       "GIF",     "viewer", "with", "source",    "(C)"};
  char fixed[48];
  std::snprintf(fixed, sizeof fixed, "%-12s%9u%s%6u", name.c_str(),
                static_cast<unsigned>(rng() % 999999), "12/06/26",
                static_cast<unsigned>(rng() % 9999));
  std::string line = fixed;
  const size_t description = rng() % 7 == 0 ? 0 : 1 + rng() % 75;
  std::string text;
  while (text.size() < description) {
    text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  return line + text.substr(0, description);
}

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937 rng(1995);
    std::vector<std::string> made;
    for (int32_t i = 0; i < kEntries; ++i) made.push_back(UploadLine(rng, UploadName(rng)));
    return made;
  }();
  return lines;
}

// Creates store 1 at its largest and puts every line in; false on a failure.
bool Fill(RecordStore& store) {
  int16_t number = 1;
  int32_t size = kLargestStore;
  int32_t count = kEntries;
  int16_t code = 0;
  store.StoreAllocate(number, size, count, code);
  if (code != kStoreOk) return false;
  const std::vector<std::string>& lines = Lines();
  for (int32_t e = 1; e <= kEntries; ++e) {
    store.StorePut(number, e, lines[e - 1], code);
    if (code != kStoreOk) return false;
  }
  return true;
}

bool Sort(RecordStore& store) {
  int32_t last = kEntries;
  int16_t number = 1;
  int16_t order = 0;
  int16_t key_start = 1;
  int16_t key_length = 12;
  int16_t code = 0;
  store.StoreSort(last, number, order, key_start, key_length, code);
  return code == kStoreOk;
}

void BM_StoreFill(benchmark::State& state) {
  Lines();
  DosMemory memory(kMaximumStoreParagraphs);
  RecordStore store(memory);
  for (auto _ : state) {
    if (!Fill(store)) {
      state.SkipWithError("the lines do not fit the store");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StoreFill)->Unit(benchmark::kMillisecond);

void BM_StoreSortUploads(benchmark::State& state) {
  Lines();
  DosMemory memory(kMaximumStoreParagraphs);
  RecordStore store(memory);
  for (auto _ : state) {
    state.PauseTiming();
    if (!Fill(store)) {
      state.SkipWithError("the lines do not fit the store");
      return;
    }
    state.ResumeTiming();
    if (!Sort(store)) {
      state.SkipWithError("the sort failed");
      return;
    }
  }
  const StoreSortStatistics& statistics = store.last_sort_statistics();
  state.counters["comparisons"] = static_cast<double>(statistics.comparisons);
  state.counters["exchanges"] = static_cast<double>(statistics.exchanges);
  state.counters["deepest_level"] = statistics.deepest_level;
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StoreSortUploads)->Unit(benchmark::kMillisecond);

// 12,000 new uploads of one run, by how their names fall.
constexpr int32_t kNewUploads = 12000;

enum class Names {
  kRandom,            // 1 to 8 random characters and a common extension
  kAllTheSame,        // every upload SAME.ZIP (one file in many areas, a CD dumped)
  kAdversarial,       // distinct, each middle pivot the largest of its range
  kMixedAdversarial,  // the same, one name in ten shared by two uploads
};

const std::vector<std::string>& NamedLines(Names names) {
  static std::vector<std::string> made[4];
  std::vector<std::string>& lines = made[static_cast<int>(names)];
  if (!lines.empty()) return lines;
  std::mt19937 rng(2026);
  std::vector<int> value;
  if (names == Names::kAdversarial) value = AdversarialOrder(kNewUploads);
  if (names == Names::kMixedAdversarial) value = MixedAdversarialOrder(kNewUploads, 10);
  for (int32_t e = 1; e <= kNewUploads; ++e) {
    std::string name;
    switch (names) {
      case Names::kRandom:
        name = UploadName(rng);
        break;
      case Names::kAllTheSame:
        name = "SAME.ZIP";
        break;
      case Names::kAdversarial:
      case Names::kMixedAdversarial:
        name = OrderedName(value[static_cast<size_t>(e)]);
        break;
    }
    lines.push_back(UploadLine(rng, name));
  }
  return lines;
}

void BM_StoreSortNewUploads(benchmark::State& state, Names names) {
  const std::vector<std::string>& lines = NamedLines(names);
  DosMemory memory(kMaximumStoreParagraphs);
  RecordStore store(memory);
  int16_t number = 1, code = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int32_t size = kLargestStore, count = kEntries;
    store.StoreAllocate(number, size, count, code);
    for (int32_t e = 1; code == kStoreOk && e <= kNewUploads; ++e) {
      store.StorePut(number, e, lines[static_cast<size_t>(e - 1)], code);
    }
    if (code != kStoreOk) {
      state.SkipWithError("the lines do not fit the store");
      return;
    }
    state.ResumeTiming();
    int32_t last = kNewUploads;
    int16_t order = 0, key_start = 1, key_length = 12;
    store.StoreSort(last, number, order, key_start, key_length, code);
    if (code != kStoreOk) {
      state.SkipWithError("the sort failed");
      return;
    }
  }
  const StoreSortStatistics& statistics = store.last_sort_statistics();
  state.counters["comparisons"] = static_cast<double>(statistics.comparisons);
  state.counters["exchanges"] = static_cast<double>(statistics.exchanges);
  state.counters["deepest_level"] = statistics.deepest_level;
  state.counters["key_comparisons"] = static_cast<double>(statistics.key_comparisons);
  state.counters["tree"] = statistics.tree_took_over ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * kNewUploads);
}
BENCHMARK_CAPTURE(BM_StoreSortNewUploads, random_names, Names::kRandom)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSortNewUploads, all_the_same_name, Names::kAllTheSame)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSortNewUploads, adversarial_order, Names::kAdversarial)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSortNewUploads, mixed_adversarial_order, Names::kMixedAdversarial)
    ->Unit(benchmark::kMillisecond);

// The listing writer's pass: every sorted line fetched into a buffer as long
// as the longest line.
void BM_StoreGetAllSorted(benchmark::State& state) {
  DosMemory memory(kMaximumStoreParagraphs);
  RecordStore store(memory);
  if (!Fill(store) || !Sort(store)) {
    state.SkipWithError("could not fill and sort the store");
    return;
  }
  std::string buffer(110, ' ');
  int16_t number = 1;
  int16_t code = 0;
  int32_t length = 0;
  for (auto _ : state) {
    for (int32_t e = 1; e <= kEntries; ++e) {
      store.StoreGet(length, number, e, buffer, code);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_StoreGetAllSorted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace freshet
