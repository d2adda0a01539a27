#include "listing/listing_writer.h"

#include <algorithm>
#include <cstring>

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
    // "Test Board" has 10 characters, so the frame's inside is 12 wide and the indent (80 - 12) /
    // 2 = 34. A name too long to centre still gets one blank.
    int indent = std::max(1, (kPageWidth - width) / 2);
    std::string lead = codes.frame + std::string(indent, ' ') + codes.title;
    std::string rule(width, kHorizontal);
    page.lines[2] = lead + kTopLeft + rule + kTopRight + codes.frame;
    page.lines[3] = lead + kVertical + " " + board_name + " " + kVertical + codes.frame;
    page.lines[4] = lead + kBottomLeft + rule + kBottomRight + codes.frame;
  }
  // The single blank makes this a visible empty line; an empty string would not be written.
  page.lines[5] = " ";
  // A date of 8 characters gives 32 + 8 = 40, hence 20 blanks in front; with an empty date it is
  // 32 and 24.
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
  // The second part then starts at the end of the text and is empty.
  if (d.size() <= kSplitLongest)
    return {static_cast<uint8_t>(d.size()), static_cast<uint8_t>(d.size())};
  // Positions count from 1, so p is index p - 1. A blank at position 44 gives 43 characters and a
  // second part from index 44. With no blank from 44 down to 20, the cut after 44 drops nothing.
  for (size_t p = kSplitLongest; p >= kSplitShortest; --p) {
    // The blank at p itself is dropped.
    if (d[p - 1] == ' ') return {static_cast<uint8_t>(p - 1), static_cast<uint8_t>(p)};
  }
  return {static_cast<uint8_t>(kSplitLongest), static_cast<uint8_t>(kSplitLongest)};
}

namespace {

// The fixed texts of an entry's two lines, between its fields, with a
// bulletin's colour codes: made once for all its entries.
struct EntryTexts {
  explicit EntryTexts(const ColourCodeSet& codes)
      : name(codes.yellow),
        size(codes.green + " Size: "),
        description(codes.red + " | " + codes.yellow),
        date(codes.cyan + "Date: "),
        downloads("  " + codes.white + "DL's: ") {}
  std::string name;         // before the name
  std::string size;         // before the size
  std::string description;  // before each part of the description
  std::string date;         // before the date
  std::string downloads;    // before the download count
};

// One line of an entry, put together in place at the end of out: each piece
// copied where it goes, in room made for the longest line once.
class EntryLine {
 public:
  EntryLine(std::string& out, size_t room) : out_(out), start_(out.size()) {
    out_.resize(start_ + room);
    at_ = out_.data() + start_;
  }
  void Put(const std::string& text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // The count characters from position `from` of the entry padded with
  // blanks; count is the width of a field or of a part of the description.
  template <size_t kCount>
  void PutField(std::string_view entry, size_t from) {
    if (from + kCount <= entry.size()) {
      std::memcpy(at_, entry.data() + from, kCount);
      at_ += kCount;
    } else {
      PutPadded(entry, from, kCount);
    }
  }
  void PutPadded(std::string_view entry, size_t from, size_t count) {
    if (from < entry.size()) {
      const size_t there = std::min(count, entry.size() - from);
      std::memcpy(at_, entry.data() + from, there);
      at_ += there;
      count -= there;
    }
    std::memset(at_, ' ', count);
    at_ += count;
  }
  // The line ends here: out holds it, without the room left over.
  void Done() { out_.resize(static_cast<size_t>(at_ - out_.data())); }

 private:
  std::string& out_;
  size_t start_;
  char* at_;
};

// How an entry, padded with blanks to `padded` characters, is laid out.
EntryLayout LayOut(std::string_view entry, size_t padded) {
  EntryLayout layout;
  for (size_t i = kEntryNameAt; i < kEntryNameAt + kEntryNameWidth; ++i) {
    if (i < entry.size() && entry[i] != ' ') layout.listed = true;
  }
  // Unlisted entries get a layout too, so that element i stays at index i - 1.
  if (!layout.listed) return layout;
  // The description as the bulletin sees it: with the padding's blanks.
  std::string description(padded - kEntryDescriptionAt, ' ');
  if (entry.size() > kEntryDescriptionAt) {
    entry.substr(kEntryDescriptionAt).copy(description.data(), description.size());
  }
  // The padding counts: a description of 30 characters padded to 64 has a blank at 44 and is split
  // there, into 43 and 20 characters.
  layout.split = SplitPoints(description);
  return layout;
}

}  // namespace

Status WriteListing(const ListingSource& source, const OutputSpec& spec, int32_t stored,
                    int32_t longest_entry, PageBuffer& page, TextOutput& output) {
  ColourCodeSet codes = ChooseColourCodes(spec.colour_codes);
  const EntryTexts texts(codes);
  WriteHead(source, codes, page);
  Status status = FlushPage(page, output);
  if (!status.ok()) return status;
  // Every entry is fetched as if padded to the longest one's length.
  const size_t padded = std::max(static_cast<size_t>(longest_entry), kEntryDescriptionAt);
  const size_t description_length = padded - kEntryDescriptionAt;
  std::vector<EntryLayout>& layouts = source.layout;
  const bool laying_out = layouts.empty();
  // The longest line of an entry: every fixed text, field and description
  // part of either line.
  const size_t room = texts.name.size() + texts.size.size() + texts.date.size() +
                      texts.downloads.size() + 2 * texts.description.size() + kEntryDescriptionAt +
                      description_length;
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
    EntryLine a(output.line(), room);
    a.Put(texts.name);
    a.PutField<kEntryNameWidth>(entry, kEntryNameAt);
    a.Put(texts.size);
    a.PutField<kEntrySizeWidth>(entry, kEntrySizeAt);
    a.Put(texts.description);
    a.PutPadded(entry, kEntryDescriptionAt, layout.split.part1_length);
    a.Done();
    status = output.EndLine();
    if (!status.ok()) return status;
    EntryLine b(output.line(), room);
    b.Put(texts.date);
    b.PutField<kEntryDateWidth>(entry, kEntryDateAt);
    b.Put(texts.downloads);
    b.PutField<kEntryDownloadsWidth>(entry, kEntryDownloadsAt);
    b.Put(texts.description);
    b.PutPadded(entry, kEntryDescriptionAt + layout.split.part2_start,
                description_length - layout.split.part2_start);
    b.Done();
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
