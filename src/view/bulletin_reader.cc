#include "view/bulletin_reader.h"

namespace freshet {
namespace {

// A colour code: "@", background digit, foreground digit, "@".
constexpr char kCodeMark = '@';
constexpr size_t kCodeLength = 4;
constexpr size_t kCodeBackgroundDigit = 1;
constexpr size_t kCodeForegroundDigit = 2;
constexpr size_t kCodeClosingMark = 3;

constexpr std::string_view kClearScreenLine = "@CLS@";
constexpr std::string_view kPauseLine = "@PAUSE@";
constexpr std::string_view kRipCommandStart = "!|";

// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The attribute of the colour code at text[pos], or -1 when none starts there.
int ColourCodeAt(std::string_view text, size_t pos) {
  if (text.size() - pos < kCodeLength) return -1;
  if (text[pos] != kCodeMark || text[pos + kCodeClosingMark] != kCodeMark) return -1;
  int background = HexDigitValue(text[pos + kCodeBackgroundDigit]);
  int foreground = HexDigitValue(text[pos + kCodeForegroundDigit]);
  if (background < 0 || foreground < 0) return -1;
  return (background << 4) | foreground;
}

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
  size_t pos = text.find(kCodeMark);
  while (pos != std::string_view::npos) {
    int code = ColourCodeAt(text, pos);
    if (code < 0) {
      pos = text.find(kCodeMark, pos + 1);
      continue;
    }
    if (!SendText(*attribute, text.substr(plain_start, pos - plain_start), sink)) return false;
    *attribute = static_cast<uint8_t>(code);
    plain_start = pos + kCodeLength;
    pos = text.find(kCodeMark, plain_start);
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
    size_t line_feed = bytes.find('\n', start);
    size_t end = line_feed == std::string_view::npos ? bytes.size() : line_feed;
    std::string_view text = bytes.substr(start, end - start);
    // The CR of CR LF belongs to the line end; so does a lone CR that ends the
    // file, the rest of a cut-off CR LF.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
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
