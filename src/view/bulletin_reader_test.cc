/*
 * Feeds small byte strings to both forms of ReadBulletin and compares the lines, colours and calls
 * that come back. Two parameterized suites take tables of cases, one for colour codes inside a
 * single line and one for line ends. The plain tests after them cover what a table row can't show:
 * colour carried across lines, RIP lines, bulk generated bytes and very long runs. RecordingSink
 * stands in for a caller of the sink form, writing each call into one string so that order and
 * early stopping can be compared.
 */
#include "view/bulletin_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace freshet {
namespace {

using Kind = BulletinLineKind;

// One line, given without its line end because the test appends CR LF, and the spans expected from
// it. No spans at all stands for an empty line.
struct SpanCase {
  const char* name;
  std::string line;
  std::vector<ColourSpan> spans;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const SpanCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewBulletinColourCodes : public testing::TestWithParam<SpanCase> {};

TEST_P(ViewBulletinColourCodes, SplitsLineIntoColouredSpans) {
  const SpanCase& c = GetParam();
  std::vector<BulletinLine> lines = ReadBulletin(c.line + "\r\n");
  // A fatal check, since the lines below index lines[0].
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].kind, Kind::kText);
  EXPECT_EQ(lines[0].spans, c.spans);
}

// In "@@0A@x" the mark at 0 starts no code, so the search goes on at 1 and finds "@0A@"; the first
// "@" goes out in 07. In "@0E@@0A@x" the text between the codes is empty and no run is sent for
// it, so 0E leaves no span.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBulletinColourCodes,
    testing::Values(SpanCase{"Plain", "Hello", {{0x07, "Hello"}}},
                    SpanCase{"CodeFirst", "@0E@Name", {{0x0E, "Name"}}},
                    SpanCase{"LowerCaseHex", "@1f@x@0a@y", {{0x1F, "x"}, {0x0A, "y"}}},
                    SpanCase{"BrightBackground", "@F0@x", {{0xF0, "x"}}},
                    SpanCase{"CodeInMiddle", "ab@0C@ | ", {{0x07, "ab"}, {0x0C, " | "}}},
                    SpanCase{"CodesInARowOnlyLastCounts", "@0E@@0A@x", {{0x0A, "x"}}},
                    SpanCase{"SameColourMerges", "a@07@b", {{0x07, "ab"}}},
                    SpanCase{"NotHexDigit", "@0G@x", {{0x07, "@0G@x"}}},
                    SpanCase{"BlankInCode", "@ 1@x", {{0x07, "@ 1@x"}}},
                    SpanCase{"ThreeDigits", "@123@x", {{0x07, "@123@x"}}},
                    SpanCase{"AtBeforeCode", "@@0A@x", {{0x07, "@"}, {0x0A, "x"}}},
                    SpanCase{"AtAtLineEnd", "mail me @", {{0x07, "mail me @"}}},
                    SpanCase{"CutCodeAtLineEnd", "x@0E", {{0x07, "x@0E"}}},
                    SpanCase{"CodeAtLineEndOnly", "x@0E@", {{0x07, "x"}}},
                    SpanCase{"EmptyLine", "", {}},
                    SpanCase{"LowerCaseClsIsText", "@cls@", {{0x07, "@cls@"}}},
                    SpanCase{"ClsWithBlankIsText", "@CLS@ ", {{0x07, "@CLS@ "}}},
                    SpanCase{"PauseInsideLineIsText", "a@PAUSE@", {{0x07, "a@PAUSE@"}}}),
    [](const testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(ViewBulletinReader, ColourCarriesOverToFollowingLines) {
  std::vector<BulletinLine> lines = ReadBulletin("@0E@one\r\ntwo\r\n\r\n@1F@x\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].spans, (std::vector<ColourSpan>{{0x0E, "two"}}));
  // An empty line has no spans, so the colour in force can't be seen on it.
  EXPECT_TRUE(lines[2].spans.empty());
  EXPECT_EQ(lines[3].spans, (std::vector<ColourSpan>{{0x1F, "x"}}));
}

TEST(ViewBulletinReader, ClearScreenAndPauseLines) {
  std::vector<BulletinLine> lines = ReadBulletin("@CLS@\r\n@0B@x\r\n@PAUSE@\r\ny\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].kind, Kind::kClearScreen);
  // The marker reaches the collector as EndLine alone, with no Text call before it.
  EXPECT_TRUE(lines[0].spans.empty());
  EXPECT_EQ(lines[2].kind, Kind::kPause);
  EXPECT_TRUE(lines[2].spans.empty());
  // The pause does not change the colour in force.
  EXPECT_EQ(lines[3].spans, (std::vector<ColourSpan>{{0x0B, "y"}}));
}

struct LineEndCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> texts;  // the text of each line, in the default colour
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewBulletinLineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(ViewBulletinLineEnds, SplitsAtLineEnds) {
  const LineEndCase& c = GetParam();
  std::vector<BulletinLine> lines = ReadBulletin(c.bytes);
  ASSERT_EQ(lines.size(), c.texts.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string text;
    // Only the joined text is compared; the attributes are not looked at here.
    for (const ColourSpan& span : lines[i].spans) text += span.text;
    EXPECT_EQ(text, c.texts[i]) << "line " << i;
  }
}

// At most one CR is taken off each line: "a\r\r\n" gives "a\r", and "a\r" without an LF gives "a".
// An LF at the very end starts no further line, so "a\nb\n" is two lines and the empty file none.
INSTANTIATE_TEST_SUITE_P(Cases, ViewBulletinLineEnds,
                         testing::Values(LineEndCase{"Empty", "", {}},
                                         LineEndCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                                         LineEndCase{"BareLf", "a\nb\n", {"a", "b"}},
                                         LineEndCase{"NoEndOnLastLine", "a\r\nb", {"a", "b"}},
                                         LineEndCase{"CutCrLfAtEnd", "a\r", {"a"}},
                                         LineEndCase{"EmptyLines", "\r\n\n\r\n", {"", "", ""}},
                                         LineEndCase{"LoneCrIsText", "a\rb\r\n", {"a\rb"}},
                                         LineEndCase{"CrBeforeCrLfIsText", "a\r\r\n", {"a\r"}}),
                         [](const testing::TestParamInfo<LineEndCase>& info) {
                           // GoogleTest needs these names to be unique within the suite and made
                           // of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST(ViewBulletinReader, RipCommandLinesStayPlainText) {
  std::vector<BulletinLine> lines =
      ReadBulletin("!|*|w0000271610|c0F@0E@\r\n !|x\r\n@0C@!|y\r\n!|z\r\nw\r\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].kind, Kind::kRipCommand);
  EXPECT_EQ(lines[0].spans, (std::vector<ColourSpan>{{0x07, "!|*|w0000271610|c0F@0E@"}}));
  EXPECT_EQ(lines[1].kind, Kind::kText);
  // A colour code before "!|" makes it text; a later RIP line is still plain
  // and does not change the colour of the text after it.
  EXPECT_EQ(lines[2].spans, (std::vector<ColourSpan>{{0x0C, "!|y"}}));
  EXPECT_EQ(lines[3].spans, (std::vector<ColourSpan>{{0x07, "!|z"}}));
  EXPECT_EQ(lines[4].spans, (std::vector<ColourSpan>{{0x0C, "w"}}));
}

TEST(ViewBulletinReader, GarbageKeepsEveryTextByte) {
  // Bytes without "@" or line ends come back as one line, byte for byte,
  // NULs and control bytes included.
  std::string bytes;
  // A fixed seed gives the same bytes on every run, and unsigned arithmetic wraps by definition.
  uint32_t state = 12345;
  // 200000 bytes are more than three times kMaxTextPart, so the text arrives in four parts and the
  // single span expected below also shows that they are joined.
  while (bytes.size() < 200000) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    char b = static_cast<char>(state >> 24);
    if (b != '@' && b != '\r' && b != '\n') bytes.push_back(b);
  }
  std::vector<BulletinLine> lines = ReadBulletin(bytes);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].spans.size(), 1u);
  EXPECT_EQ(lines[0].spans[0].text, bytes);
}

TEST(ViewBulletinReader, RandomBytesAndHugeLinesGiveNoEmptySpans) {
  std::string bytes;
  uint32_t state = 777;
  for (int i = 0; i < 300000; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  // A code needs two hexadecimal digits between its marks, so marks next to marks are text.
  bytes += std::string(1 << 20, '@');  // a huge line of "@"
  // The LF closes the line of marks and the code sets the colour afresh, so the last line doesn't
  // depend on the generated bytes. Its final "@" starts no code and stays in the span.
  bytes += "\n@0E@" + std::string(1 << 20, 'x') + "@";
  std::vector<BulletinLine> lines = ReadBulletin(bytes);
  ASSERT_FALSE(lines.empty());
  for (const BulletinLine& line : lines) {
    for (const ColourSpan& span : line.spans) EXPECT_FALSE(span.text.empty());
  }
  EXPECT_EQ(lines.back().spans, (std::vector<ColourSpan>{{0x0E, std::string(1 << 20, 'x') + "@"}}));
}

// Records what the reader hands over, and stops after stop_after calls.
class RecordingSink : public BulletinSink {
 public:
  // The default limit is too high to be reached, so such a sink takes the whole bulletin.
  explicit RecordingSink(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

  bool Text(uint8_t attribute, std::string_view text) override {
    // These checks hold the reader to the BulletinSink contract in each test that uses this sink.
    // They are EXPECT because ASSERT returns void and can't be used in a function returning bool.
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), kMaxTextPart);
    largest_part = std::max(largest_part, text.size());
    record += '[';
    // Written in decimal, so attribute 0x0E appears as "[14]".
    record += std::to_string(attribute);
    record += ']';
    record += text;
    // The call that reaches the limit is still recorded: with 3, calls one and two return true and
    // the third returns false.
    return ++calls < stop_after_;
  }

  bool EndLine(BulletinLineKind kind) override {
    record += '<';
    // The number is the enumerator's position, from 0 for kText to 3 for kRipCommand, so
    // reordering BulletinLineKind changes the expected records.
    record += std::to_string(static_cast<int>(kind));
    record += '>';
    return ++calls < stop_after_;
  }

  std::string record;
  size_t calls = 0;
  size_t largest_part = 0;

 private:
  size_t stop_after_;
};

TEST(ViewBulletinReader, HandsOverRunsAndLineEndsInOrder) {
  RecordingSink sink;
  EXPECT_TRUE(ReadBulletin("a@0E@b@0E@c\r\n\r\n@CLS@\r\n!|x\n@PAUSE@", &sink));
  // Runs of one colour may come one by one; the reader does not join them.
  EXPECT_EQ(sink.record, "[7]a[14]b[14]c<0><0><1>[7]!|x<3><2>");
}

TEST(ViewBulletinReader, LongRunsComeInBoundedParts) {
  // Three full parts and a remainder of 5 bytes.
  std::string run(3 * kMaxTextPart + 5, 'x');
  RecordingSink sink;
  ReadBulletin("@0E@" + run + "@0A@y", &sink);
  EXPECT_EQ(sink.largest_part, kMaxTextPart);
  EXPECT_EQ(sink.calls, 4u + 1u + 1u);  // four parts of the run, "y", the line end
  std::string joined;
  // Cuts out the text after each "[14]" up to the next "[". This works because the run holds no
  // bracket and the "[10]" of "y" closes the last part.
  for (size_t at = 0; (at = sink.record.find("[14]", at)) != std::string::npos;) {
    at += 4;
    joined += sink.record.substr(at, sink.record.find('[', at) - at);
  }
  EXPECT_EQ(joined, run);
  // The line form joins them again.
  std::vector<BulletinLine> lines = ReadBulletin("@0E@" + run + "@0A@y");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].spans, (std::vector<ColourSpan>{{0x0E, run}, {0x0A, "y"}}));
}

TEST(ViewBulletinReader, SinkStopsTheReading) {
  RecordingSink sink(/*stop_after=*/3);
  EXPECT_FALSE(ReadBulletin("a\r\nb\r\nc\r\nd\r\n", &sink));
  EXPECT_EQ(sink.calls, 3u);
  // The third call is Text for "b"; once it returns false, that line's EndLine is not sent.
  EXPECT_EQ(sink.record, "[7]a<0>[7]b");
}

}  // namespace
}  // namespace freshet
