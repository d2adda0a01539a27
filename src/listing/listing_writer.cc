#include "listing/listing_writer.h"

#include "common/cp437.h"
#include "common/run_state.h"
#include "common/upload_entry.h"
#include "listing/bulletin_format.h"
#include "listing/colour_codes.h"
#include "listing/rip_header.h"

namespace freshet {
namespace {

const char kHeaderText[] = "Listing Of Files Uploaded Since ";
// The bulletin's page: 80 columns, centred on column 40.
constexpr int kPageWidth = 80;
constexpr int kPageCentre = 40;
// Where the description of an entry is split.
constexpr size_t kSplitLongest = 44;
constexpr size_t kSplitShortest = 20;

void WriteHead(const ListingSource& source, const ColourCodeSet& codes, PageBuffer& page) {
  const std::string& board_name = source.board_name;
  if (!board_name.empty()) {
    int width = static_cast<int>(board_name.size()) + 2;
    int indent = std::max(1, (kPageWidth - width) / 2);
    std::string lead = codes.frame + std::string(indent, ' ') + codes.title;
    std::string rule(width, kHorizontal);
    page.lines[2] = lead + kTopLeft + rule + kTopRight + codes.frame;
    page.lines[3] = lead + kVertical + " " + board_name + " " + kVertical + codes.frame;
    page.lines[4] = lead + kBottomLeft + rule + kBottomRight + codes.frame;
  }
  page.lines[5] = " ";
  std::string header = kHeaderText + source.cutoff_date_text;
  int length = static_cast<int>(header.size());
  // The integer part of 40 - H / 2.
  int indent = std::max(1, (2 * kPageCentre - length) / 2);
  page.lines[6] = std::string(indent, ' ') + codes.yellow + header;
  page.lines[7] = std::string(indent, ' ') + codes.red + std::string(length, kHorizontal);
  page.lines[8] = " ";
}

}  // namespace

DescriptionSplit SplitPoints(std::string_view d) {
  if (d.size() <= kSplitLongest)
    return {static_cast<uint8_t>(d.size()), static_cast<uint8_t>(d.size())};
  for (size_t p = kSplitLongest; p >= kSplitShortest; --p) {
    // The blank at p itself is dropped.
    if (d[p - 1] == ' ') return {static_cast<uint8_t>(p - 1), static_cast<uint8_t>(p)};
  }
  return {static_cast<uint8_t>(kSplitLongest), static_cast<uint8_t>(kSplitLongest)};
}

namespace {

// Appends the count characters from position `from` of the entry padded
// with blanks.
void AppendPadded(std::string& out, std::string_view entry, size_t from, size_t count) {
  if (from < entry.size()) {
    const size_t there = std::min(count, entry.size() - from);
    out.append(entry.data() + from, there);
    count -= there;
  }
  out.append(count, ' ');
}

// How an entry, padded with blanks to `padded` characters, is laid out.
EntryLayout LayOut(std::string_view entry, size_t padded) {
  EntryLayout layout;
  for (size_t i = kEntryNameAt; i < kEntryNameAt + kEntryNameWidth; ++i) {
    if (i < entry.size() && entry[i] != ' ') layout.listed = true;
  }
  if (!layout.listed) return layout;
  // The description as the bulletin sees it: with the padding's blanks.
  std::string description(padded - kEntryDescriptionAt, ' ');
  if (entry.size() > kEntryDescriptionAt) {
    entry.substr(kEntryDescriptionAt).copy(description.data(), description.size());
  }
  layout.split = SplitPoints(description);
  return layout;
}

}  // namespace

Status WriteListing(const ListingSource& source, const OutputSpec& spec, int32_t stored,
                    int32_t longest_entry, PageBuffer& page, TextOutput& output) {
  ColourCodeSet codes = ChooseColourCodes(spec.colour_codes);
  WriteHead(source, codes, page);
  Status status = FlushPage(page, output);
  if (!status.ok()) return status;
  // Every entry is fetched as if padded to the longest one's length.
  const size_t padded = std::max(static_cast<size_t>(longest_entry), kEntryDescriptionAt);
  const size_t description_length = padded - kEntryDescriptionAt;
  std::vector<EntryLayout>& layouts = source.layout;
  const bool laying_out = layouts.empty();
  for (int32_t i = 1; i <= stored; ++i) {
    int32_t element = i;
    std::string_view entry;
    int16_t store = kUploadStore, result_code = 0;
    source.store.StoreView(store, element, entry, result_code);
    if (result_code > 0) {
      layouts.clear();
      return CheckStoreResult(result_code, "cannot fetch an upload from the record store")
          .AtElement(i);
    }
    if (laying_out) layouts.push_back(LayOut(entry, padded));
    const EntryLayout& layout = layouts[static_cast<size_t>(i - 1)];
    if (!layout.listed) continue;
    std::string& a = output.line();
    a.append(codes.yellow);
    AppendPadded(a, entry, kEntryNameAt, kEntryNameWidth);
    a.append(codes.green).append(" Size: ");
    AppendPadded(a, entry, kEntrySizeAt, kEntrySizeWidth);
    a.append(codes.red).append(" | ").append(codes.yellow);
    AppendPadded(a, entry, kEntryDescriptionAt, layout.split.part1_length);
    status = output.EndLine();
    if (!status.ok()) return status;
    std::string& b = output.line();
    b.append(codes.cyan).append("Date: ");
    AppendPadded(b, entry, kEntryDateAt, kEntryDateWidth);
    b.append("  ").append(codes.white).append("DL's: ");
    AppendPadded(b, entry, kEntryDownloadsAt, kEntryDownloadsWidth);
    b.append(codes.red).append(" | ").append(codes.yellow);
    AppendPadded(b, entry, kEntryDescriptionAt + layout.split.part2_start,
                 description_length - layout.split.part2_start);
    status = output.EndLine();
    if (!status.ok()) return status;
    status = output.WriteLine(" ");
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status WriteOutputFile(const ListingSource& source, const OutputSpec& spec, int32_t stored,
                       int32_t longest_entry, PageBuffer& page, std::vector<HostFolder>* folders,
                       WrittenFile* written) {
  TextOutput output(source.dos.machine(), source.measure_only);
  Status status = output.Open(spec.name, "bulletin");
  if (!status.ok()) return status;
  written->host_path = output.host_path();
  written->kept = output.kept();
  if (spec.rip_header) {
    status = WriteRipPreamble(source.dos, source.rip_header_name, page, output,
                              &written->rip_header_missing);
    if (!status.ok()) return status;
  }
  if (spec.clear_first) {
    status = output.WriteLine(kClearScreenLine);
    if (!status.ok()) return status;
  }
  status = WriteListing(source, spec, stored, longest_entry, page, output);
  if (!status.ok()) return status;
  if (spec.pause_after) {
    status = output.WriteLine(kPauseLine);
    if (!status.ok()) return status;
  }
  status = output.Commit(folders);
  written->replaced = output.replaces();
  written->bytes = output.bytes();
  return status;
}

}  // namespace freshet
