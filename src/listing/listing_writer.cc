#include "listing/listing_writer.h"

#include "common/cp437.h"
#include "common/upload_entry.h"
#include "listing/colour_and_rip.h"

namespace freshet {
namespace {

const char kHeaderText[] = "Listing Of Files Uploaded Since ";
const char kClearScreen[] = "@CLS@";
const char kPause[] = "@PAUSE@";
const char kClearOption[] = "/CLS";
const char kPauseOption[] = "/PAUSE";
// The bulletin's page: 80 columns, centred on column 40.
constexpr int kPageWidth = 80;
constexpr int kPageCentre = 40;
// After an entry, the buffer is flushed once it is past this line.
constexpr int kFlushAfterLine = kPageLines - 8;
constexpr int kFirstEntryLine = 9;
// Where the description of an entry is split.
constexpr size_t kSplitLongest = 44;
constexpr size_t kSplitShortest = 20;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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
  page.current_line = kFirstEntryLine;
}

}  // namespace

std::string OutputName(const std::string& output_spec) {
  return output_spec.substr(0, output_spec.find(' '));
}

std::string OptionText(const std::string& output_spec) {
  size_t blank = output_spec.find(' ');
  return blank == std::string::npos ? "" : output_spec.substr(blank);
}

Status FlushPage(PageBuffer& page, TextOutput& output) {
  Status status = Status::Ok();
  for (int i = 1; i <= kPageLines; ++i) {
    if (status.ok() && !page.lines[i].empty()) status = output.WriteLine(page.lines[i]);
    page.lines[i].clear();
  }
  page.current_line = 1;
  return status;
}

void SplitDescription(const std::string& d, std::string* part1, std::string* part2) {
  part2->clear();
  if (d.size() <= kSplitLongest) {
    part1->assign(d);
    return;
  }
  for (size_t p = kSplitLongest; p >= kSplitShortest; --p) {
    if (d[p - 1] == ' ') {
      // The blank at p itself is dropped.
      part1->assign(d, 0, p - 1);
      part2->assign(d, p);
      return;
    }
  }
  part1->assign(d, 0, kSplitLongest);
  part2->assign(d, kSplitLongest);
}

Status WriteListing(const ListingSource& source, const std::string& output_spec,
                    UploadList& uploads, PageBuffer& page, int16_t& result_code,
                    TextOutput& output) {
  ColourCodeSet codes = ChooseColourCodes(output_spec);
  WriteHead(source, codes, page);
  int32_t stored = uploads.next_element - 1;
  std::string entry;
  std::string description, part1, part2;
  for (int32_t i = 1; i <= stored; ++i) {
    uploads.next_element = i;
    entry.assign(static_cast<size_t>(uploads.longest_entry_length), ' ');
    int32_t length = 0;
    int16_t store = kUploadStore;
    source.store.StoreGet(length, store, uploads.next_element, entry, result_code);
    Status status = CheckStoreResult(result_code, "cannot fetch an upload from the record store");
    if (!status.ok()) return status;
    entry.resize(std::max(entry.size(), kEntryDescriptionAt), ' ');
    std::string name = entry.substr(kEntryNameAt, kEntryNameWidth);
    if (name.find_first_not_of(' ') != std::string::npos) {
      description.assign(entry, kEntryDescriptionAt);
      SplitDescription(description, &part1, &part2);
      // Built in place, so that the page's lines keep their room from one
      // page to the next.
      int at = page.current_line;
      std::string& a = page.lines[at];
      a.assign(codes.yellow).append(name).append(codes.green).append(" Size: ");
      a.append(entry, kEntrySizeAt, kEntrySizeWidth).append(codes.red).append(" | ");
      a.append(codes.yellow).append(part1);
      std::string& b = page.lines[at + 1];
      b.assign(codes.cyan).append("Date: ").append(entry, kEntryDateAt, kEntryDateWidth);
      b.append("  ").append(codes.white).append("DL's: ");
      b.append(entry, kEntryDownloadsAt, kEntryDownloadsWidth).append(codes.red).append(" | ");
      b.append(codes.yellow).append(part2);
      page.lines[at + 2].assign(" ");
      page.current_line += 3;
    }
    if (page.current_line > kFlushAfterLine) {
      status = FlushPage(page, output);
      if (!status.ok()) return status;
    }
  }
  Status status = FlushPage(page, output);
  if (!status.ok()) return status;
  uploads.next_element = stored + 1;
  return Status::Ok();
}

Status WriteOutputFile(const ListingSource& source, const std::string& output_spec,
                       UploadList& uploads, PageBuffer& page, int16_t& result_code,
                       std::string* host_path) {
  std::string name = OutputName(output_spec);
  std::string options = OptionText(output_spec);
  bool clear_first = options.find(kClearOption) != std::string::npos;
  bool pause_after = options.find(kPauseOption) != std::string::npos;
  TextOutput output(source.dos.machine());
  Status status = output.Open(name, "bulletin");
  if (!status.ok()) return status;
  *host_path = output.host_path();
  if (EndsWith(name, ".RIP")) {
    status = WriteRipPreamble(source.dos, source.rip_header_name, page, output);
    if (!status.ok()) return status;
  }
  if (clear_first) {
    status = output.WriteLine(kClearScreen);
    if (!status.ok()) return status;
  }
  status = WriteListing(source, output_spec, uploads, page, result_code, output);
  if (!status.ok()) return status;
  if (pause_after) {
    status = output.WriteLine(kPause);
    if (!status.ok()) return status;
  }
  return output.Commit();
}

}  // namespace freshet
