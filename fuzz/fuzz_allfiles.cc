// Fuzzes the file database: the input is the board's ALLFILES.DAT and the
// whole program (the scan, the sort and the bulletins) runs on it in this
// process. Slices of the input are also read as single records, whose upload
// entries must keep their fixed layout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bbs/allfiles_format.h"
#include "bbs/file_database.h"
#include "common/run_state.h"
#include "fuzz/fuzz_board.h"

namespace freshet {
namespace {

// The slices start at these offsets of the input, at every length up to a
// record and a little more.
constexpr size_t kSliceStarts[] = {0, 1, 16, 256};
constexpr size_t kLongestSlice = 300;

void CheckEntry(const std::string& entry) {
  if (entry.empty()) return;
  const size_t longest = kEntryDescriptionAt + allfiles::kDescriptionMaximum;
  if (entry.size() < kEntryDescriptionAt || entry.size() > longest) {
    std::fprintf(stderr, "fuzz check failed: an entry of %zu characters\n", entry.size());
    std::abort();
  }
  if (entry[kEntryDateAt + 2] != '/' || entry[kEntryDateAt + 5] != '/') {
    std::fprintf(stderr, "fuzz check failed: entry out of layout: [%s]\n", entry.c_str());
    std::abort();
  }
}

}  // namespace
}  // namespace freshet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace freshet;
  const std::string input(reinterpret_cast<const char*>(data), size);

  ExcludedAreas excluded{};
  excluded[7] = kAreaExcluded;
  const std::string_view view(input);
  for (size_t start : kSliceStarts) {
    if (start > view.size()) break;
    const std::string_view rest = view.substr(start);
    for (size_t length = 0; length <= std::min(rest.size(), kLongestSlice); ++length) {
      CheckEntry(SelectRecord(rest.substr(0, length), 0, excluded));
    }
  }

  FuzzBoard& board = FuzzBoard::Instance();
  board.WriteConfiguration(board.StandardConfiguration());
  board.WriteMakewild(board.standard_makewild());
  board.WriteAllfiles(input);
  board.RunAndCheck();
  return 0;
}
