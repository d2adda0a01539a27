// The web page and the Atom feed of 3,000 new uploads, as the run builds
// them: the uploads listed from the sorted record store, then the page and
// the feed, each handed to a sink that only counts the bytes. The board is a
// real ALLFILES.DAT scanned through the DOS machine once, before the timing.
// Besides the time, each benchmark reports the bytes per listed upload of
// what it built (page_bytes, feed_bytes); the goals are at most 200 for the
// page and 300 for the feed, without --page-url (page_url:0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_scan.h"
#include "board_writer/board_writer.h"
#include "common/run_state.h"
#include "dos/dos_memory.h"
#include "dos/record_store.h"
#include "listing/atom_feed.h"
#include "listing/web_page.h"
#include "platform/posix_host.h"
#include "run/web_output.h"
#include "testing/test_board.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

constexpr size_t kRecordLength = 256;
constexpr int kUploads = 3000;
constexpr int32_t kCutoffDay = kTestToday - 14;
constexpr char kFeedUrl[] = "https://bbs.example.org/newfiles.xml";
constexpr char kPageUrl[] = "https://bbs.example.org/newfiles.html";

// A name as uploaders give them: a word, sometimes a version, an extension.
std::string UploadName(std::mt19937& rng) {
  static const char* const kStems[] = {"ADVENT",  "DOORKIT", "QMODEM", "PKZ", "TETRIS",
                                       "GIFVIEW", "BBSLIST", "FONTS",  "VGA", "NODELIST"};
  static const char* const kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF"};
  std::string name = kStems[rng() % std::size(kStems)];
  if (rng() % 2 == 0) name += std::to_string(rng() % 100);
  name = name.substr(0, 8);
  return name + "." + kExtensions[rng() % std::size(kExtensions)];
}

// A description of 0 to 75 characters, about 50 on average, with now and
// then a character that the documents must escape.
std::string Description(std::mt19937& rng) {
  static const char* const kWords[] = {"Text", "adventure", "EGA", "VGA",  "shareware", "&",
                                       "door", "game",      "for", "v4",   "boards",    "<new>",
                                       "(C)",  "episode",   "one", "high", "scores",    "kids"};
  const size_t length = rng() % 10 == 0 ? rng() % 20 : 35 + rng() % 41;
  std::string text;
  while (text.size() < length) {
    text += kWords[rng() % std::size(kWords)];
    text += ' ';
  }
  text.resize(length);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ALLFILES.DAT of kUploads new uploads in a temporary folder, scanned into a
// record store and sorted as the run sorts it.
class ListedBoard {
 public:
  ListedBoard() : memory_(kMaximumStoreParagraphs), store_(memory_) {
    std::mt19937 rng(2026);
    std::string bytes = EncodeAllfilesHeader(kRecordLength, kRecordLength);
    for (int i = 0; i < kUploads; ++i) {
      FileRecordSpec spec = NewUpload(
          UploadName(rng), static_cast<uint16_t>(kTestToday - rng() % 14), Description(rng));
      spec.area = static_cast<uint16_t>(1 + rng() % 200);
      spec.size = static_cast<int32_t>(rng() % 3000000);
      spec.downloads = static_cast<uint16_t>(rng() % 1500);
      bytes += EncodeFileRecord(spec, kRecordLength);
    }
    dir_.Write("WILDCAT/ALLFILES.DAT", bytes);
    setenv("FRESHET_DRIVES", ("C=" + dir_.path()).c_str(), 1);
    ok_ = Scan();
  }

  bool ok() const { return ok_; }
  RecordStore& store() { return store_; }
  const UploadList& uploads() const { return uploads_; }
  WebOutput& web() { return web_; }

 private:
  bool Scan() {
    if (!ScanIntoStore(posix_.host(), kCutoffDay, store_, uploads_, &uploads_.facts)) return false;
    if (uploads_.stored != kUploads) return false;
    int32_t last = uploads_.stored;
    int16_t number = kUploadStore, order = 0, key_start = 1, key_length = 12, code = 0;
    store_.StoreSort(last, number, order, key_start, key_length, code);
    web_.set_sorted(store_.last_sort_order());
    return code == kStoreOk;
  }

  TempDir dir_;
  PosixHost posix_;
  DosMemory memory_;
  RecordStore store_;
  UploadList uploads_;
  WebOutput web_{"page.html", "feed.xml", kFeedUrl, kPageUrl};
  bool ok_ = false;
};

ListedBoard& Board() {
  static ListedBoard board;
  return board;
}

// What the page and the feed are made from, as the run makes it.
struct Listing {
  WebListingHead head;
  WebEntries entries;
};

Listing List(ListedBoard& board) {
  return {board.web().Head("The Freshet Bench Board", "12/06/26", {2026, 12, 20, 4, 30, 0, 60}),
          board.web().List(board.store(), board.uploads())};
}

// Counts what it is handed.
struct ByteCount {
  uint64_t bytes = 0;
  WebSink sink() {
    return [this](std::string_view piece) {
      bytes += piece.size();
      return true;
    };
  }
};

void Report(benchmark::State& state, uint64_t page_bytes, uint64_t feed_bytes) {
  if (page_bytes > 0) {
    state.counters["page_bytes"] = static_cast<double>(page_bytes) / kUploads;
  }
  if (feed_bytes > 0) {
    state.counters["feed_bytes"] = static_cast<double>(feed_bytes) / kUploads;
  }
  state.SetItemsProcessed(state.iterations() * kUploads);
}

// What the run does for --html and --atom, but the writing: the listing, the
// page and the feed. Arg 1: with --page-url.
void BM_WebListingPageAndFeed(benchmark::State& state) {
  ListedBoard& board = Board();
  if (!board.ok()) return state.SkipWithError("the board could not be scanned");
  const bool linked = state.range(0) == 1;
  uint64_t page_bytes = 0, feed_bytes = 0;
  for (auto _ : state) {
    Listing listing = List(board);
    if (!linked) listing.head.page_url.clear();
    ByteCount page, feed;
    WriteWebPage(listing.head, listing.entries, page.sink());
    WriteAtomFeed(listing.head, listing.entries, feed.sink());
    page_bytes = page.bytes;
    feed_bytes = feed.bytes;
  }
  Report(state, page_bytes, feed_bytes);
}
BENCHMARK(BM_WebListingPageAndFeed)
    ->ArgName("page_url")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The parts alone, as the run makes them without --page-url.
void BM_WebListing(benchmark::State& state) {
  ListedBoard& board = Board();
  if (!board.ok()) return state.SkipWithError("the board could not be scanned");
  for (auto _ : state) benchmark::DoNotOptimize(List(board).entries.size());
  Report(state, 0, 0);
}
BENCHMARK(BM_WebListing)->Unit(benchmark::kMicrosecond);

// Arg 0: the page, 1: the feed.
void BM_WebDocument(benchmark::State& state) {
  ListedBoard& board = Board();
  if (!board.ok()) return state.SkipWithError("the board could not be scanned");
  Listing listing = List(board);
  listing.head.page_url.clear();
  const bool feed = state.range(0) == 1;
  uint64_t bytes = 0;
  for (auto _ : state) {
    ByteCount count;
    if (feed) {
      WriteAtomFeed(listing.head, listing.entries, count.sink());
    } else {
      WriteWebPage(listing.head, listing.entries, count.sink());
    }
    bytes = count.bytes;
  }
  Report(state, feed ? 0 : bytes, feed ? bytes : 0);
}
BENCHMARK(BM_WebDocument)->ArgName("feed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace freshet
