#include "view/bulletin_reader.h"

#include "listing/bulletin_format.h"

namespace freshet {
namespace {

// A "!|" line is shown as it stands, without colour codes read in it.
constexpr std::string_view kRipCommandStart = "!|";

// The two bytes of a line end: a line ends at the LF, and a CR right before
// it belongs to the line end.
constexpr char kCarriageReturn = kBulletinLineEnd.front();
constexpr char kLineFeed = kBulletinLineEnd.back();

// Hands text to the sink in runs of at most kMaxTextPart bytes.
bool SendText(uint8_t attribute, std::string_view text, BulletinSink* sink) {
  while (!text.empty()) {
    std::string_view part = text.substr(0, kMaxTextPart);
    if (!sink->Text(attribute, part)) return false;
    text.remove_prefix(part.size());
  }
  return true;
}

bool ReadLine(std::string_view text, uint8_t* attribute, BulletinSink* sink) {
  if (text == kClearScreenLine) return sink->EndLine(BulletinLineKind::kClearScreen);
  if (text == kPauseLine) return sink->EndLine(BulletinLineKind::kPause);
  if (text.starts_with(kRipCommandStart)) {
    return SendText(kDefaultAttribute, text, sink) && sink->EndLine(BulletinLineKind::kRipCommand);
  }
  size_t plain_start = 0;
  size_t pos = text.find(kColourCodeMark);
  while (pos != std::string_view::npos) {
    std::optional<uint8_t> code = ColourCodeAt(text, pos);
    if (!code) {
      pos = text.find(kColourCodeMark, pos + 1);
      continue;
    }
    if (!SendText(*attribute, text.substr(plain_start, pos - plain_start), sink)) return false;
    *attribute = *code;
    plain_start = pos + kColourCodeLength;
    pos = text.find(kColourCodeMark, plain_start);
  }
  return SendText(*attribute, text.substr(plain_start), sink) &&
         sink->EndLine(BulletinLineKind::kText);
}

// Gathers the lines, joining runs of one colour into one span.
class LineCollector : public BulletinSink {
 public:
  explicit LineCollector(std::vector<BulletinLine>* lines) : lines_(lines) {}

  bool Text(uint8_t attribute, std::string_view text) override {
    std::vector<ColourSpan>& spans = line_.spans;
    if (spans.empty() || spans.back().attribute != attribute) {
      spans.push_back(ColourSpan{attribute, std::string()});
    }
    spans.back().text.append(text);
    return true;
  }

  bool EndLine(BulletinLineKind kind) override {
    line_.kind = kind;
    lines_->push_back(std::move(line_));
    line_ = BulletinLine();
    return true;
  }

 private:
  std::vector<BulletinLine>* lines_;
  BulletinLine line_;
};

}  // namespace

bool ReadBulletin(std::string_view bytes, BulletinSink* sink) {
  uint8_t attribute = kDefaultAttribute;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t line_feed = bytes.find(kLineFeed, start);
    size_t end = line_feed == std::string_view::npos ? bytes.size() : line_feed;
    std::string_view text = bytes.substr(start, end - start);
    // The CR of CR LF belongs to the line end; so does a lone CR that ends the
    // file, the rest of a cut-off CR LF.
    if (!text.empty() && text.back() == kCarriageReturn) text.remove_suffix(1);
    if (!ReadLine(text, &attribute, sink)) return false;
    start = end + 1;
  }
  return true;
}

std::vector<BulletinLine> ReadBulletin(std::string_view bytes) {
  std::vector<BulletinLine> lines;
  LineCollector collector(&lines);
  ReadBulletin(bytes, &collector);
  return lines;
}

}  // namespace freshet
