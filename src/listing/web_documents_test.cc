// Hostile names and descriptions in the web page and the Atom feed: whatever
// bytes the board holds, both documents stay well-formed, and what a real
// parser reads back is the glyphs of those bytes, as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "listing/atom_feed.h"
#include "listing/web_page.h"
#include "testing/test_host.h"
#include "testing/web_checks.h"
#include "testing/web_samples.h"

namespace freshet {
namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: in a helper
// function it would leave the helper and the test would go on. A checking tool that did not run
// skips the test instead of failing it.
#define SKIP_UNLESS_RAN(check)                           \
  do {                                                   \
    if (!(check).ran()) GTEST_SKIP() << (check).skipped; \
  } while (false)

std::string Bytes(int from, int to) {
  std::string bytes;
  for (int b = from; b <= to; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

struct HostileCase {
  const char* label;
  std::string name;
  std::string description;
};

// GoogleTest finds this by argument type and prints the label for a failed case, not the raw
// bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.label;
}

// Strings with a zero byte are built with a length, since the constructor without one stops at the
// zero. A hex escape takes as many hex digits as follow, so two literals are split after \x0a and
// \x1a: the B of B.ZIP and the e of end would otherwise be read as part of the number.
const HostileCase kHostileCases[] = {
    {"ScriptElement", "<SCRIPT>.JS", "<script>alert(document.cookie)</script>"},
    {"EventAttribute", "\"ONLOAD=X",
     "\" onmouseover=\"alert(1)\" x=' <img src=x onerror=alert(1)>"},
    {"Entities", "&AMP;.ZIP", "&amp; &lt; &#0; &#x1F; &nbsp; &unknown; &#xD800;"},
    {"LoneAmpersand", "AT&T.ZIP", "AT&T & co; a&b"},
    {"CdataEnd", "]]>.ZIP", "]]> <![CDATA[ x ]]> ]]>"},
    {"Quotes", "'\"'.ZIP", "\"double\" 'single' `back`"},
    {"CommentAndInstruction", "<!--.ZIP", "<!-- x --> <?xml version=\"1.0\"?> <!DOCTYPE x>"},
    {"ControlBytes", Bytes(0x01, 0x0B), Bytes(0x01, 0x1F)},
    {"ControlBytesWithinText",
     "A\x0d\x0a"
     "B.ZIP",
     "line\x0d\x0anext\x1a"
     "end\x1b[2J"},
    {"Nul", std::string("NUL\0NAME", 8), std::string("before\0after", 12)},
    {"DeleteAndHighBytes", Bytes(0x7F, 0x8A), Bytes(0x7F, 0xFE)},
    {"LastBytes", Bytes(0xF4, 0xFE), Bytes(0xC0, 0xFE)},
    {"Utf8LookingBytes", "\xC3\xA9.ZIP", "\xEF\xBB\xBF\xE2\x80\xAE\xED\xA0\x80\xF4\x90\x80\x80"},
    {"EdgeBlanks", std::string("\0X", 2), std::string("\0 \xff x \xff \0", 8)},
};

// What a parser gives for text of the board: the glyph of every byte.
std::string Glyphs(const std::string& cp437) {
  // The expected text comes from Cp437ToUtf8 itself, so these tests check that the glyphs are
  // carried and escaped, not that the conversion table is right.
  return Cp437ToUtf8(cp437);
}

// feedparser trims white space (here: blanks and no-break spaces, the only
// white space glyphs) from both ends of a text.
std::string TrimmedLikeFeedparser(const std::string& utf8) {
  const std::string nbsp = "\u00A0";
  std::string s = utf8;
  // Passes go on until one removes nothing, because blanks and no-break spaces can alternate: from
  // blank, no-break space, blank, x the first pass takes the first two and the second pass the
  // next blank. A no-break space is two bytes in UTF-8, so it is erased by its size.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    if (s.starts_with(' ')) s.erase(0, 1), trimmed = true;
    if (s.ends_with(' ')) s.pop_back(), trimmed = true;
    if (s.starts_with(nbsp)) s.erase(0, nbsp.size()), trimmed = true;
    if (s.ends_with(nbsp)) s.erase(s.size() - nbsp.size()), trimmed = true;
  }
  return s;
}

// The hostile upload comes second, after a plain sample, so the tests look at row 2, entry 2 or
// entries[1]. The board name is made hostile as well, which puts the same bytes into the heading
// and the feed's title.
WebListing HostileListing(const HostileCase& c) {
  WebListing listing = SampleListing(1);
  listing.uploads.push_back(SampleUpload(c.name, 2, 18, c.description));
  listing.board_name = c.name + " board";
  return listing;
}

class HostileText : public testing::TestWithParam<HostileCase> {
 protected:
  TempDir dir_;
};

TEST_P(HostileText, PageStaysWellFormedAndShowsTheGlyphs) {
  const WebListing listing = HostileListing(GetParam());
  const std::string path = dir_.Write("page.html", RenderWebPage(listing));
  const WebCheck well_formed = CheckWellFormedXml(path);
  SKIP_UNLESS_RAN(well_formed);
  ASSERT_EQ(well_formed.problem, "");
  // The second row's cells: File is the first, Description the sixth.
  const std::string cell = "//*[local-name()='tbody']/*[local-name()='tr'][2]/*[local-name()='td']";
  // XPath 1.0 matches an unprefixed name only outside any namespace, so elements are picked by
  // local-name(). string() gives the text after the parser has resolved the references, which is
  // what must equal the glyphs.
  const WebCheck name = XPathString(path, "string(" + cell + "[1])");
  EXPECT_EQ(name.problem, "");
  EXPECT_EQ(name.output, Glyphs(GetParam().name));
  const WebCheck description = XPathString(path, "string(" + cell + "[6])");
  EXPECT_EQ(description.problem, "");
  EXPECT_EQ(description.output, Glyphs(GetParam().description));
  const WebCheck heading = XPathString(path, "string(//*[local-name()='h1'])");
  EXPECT_EQ(heading.output, Glyphs(GetParam().name + " board"));
  // Nothing became an element or an attribute.
  const WebCheck elements = XPathString(
      path, "count(//*[local-name()='script' or local-name()='img' or local-name()='a'])");
  EXPECT_EQ(elements.output, "1");  // the feed's link
  // An attribute such as onmouseover would be counted here if a quote or an angle bracket of the
  // text had been taken as markup.
  const WebCheck attributes = XPathString(path, "count(//@*[starts-with(name(), 'on')])");
  EXPECT_EQ(attributes.output, "0");
  const WebCheck tidy = CheckWithTidy(path);
  if (tidy.ran()) {
    EXPECT_EQ(tidy.problem, "");
  }
}

TEST_P(HostileText, FeedStaysValidAndCarriesTheGlyphs) {
  const WebListing listing = HostileListing(GetParam());
  const std::string path = dir_.Write("feed.xml", RenderAtomFeed(listing));
  const WebCheck well_formed = CheckWellFormedXml(path);
  SKIP_UNLESS_RAN(well_formed);
  ASSERT_EQ(well_formed.problem, "");
  EXPECT_EQ(CheckAtomStructure(path, dir_.path()).problem, "");
  const std::string entry = "//*[local-name()='entry'][2]/*[local-name()='";
  EXPECT_EQ(XPathString(path, "string(" + entry + "title'])").output, Glyphs(GetParam().name));
  EXPECT_EQ(XPathString(path, "string(" + entry + "content']//*[local-name()='p'])").output,
            Glyphs(GetParam().description));
  EXPECT_EQ(XPathString(path, "string(/*[local-name()='feed']/*[local-name()='title'])").output,
            Glyphs(GetParam().name + " board"));
  // The only elements in the entry's content are the ones the feed writes.
  EXPECT_EQ(XPathString(path, "count(" + entry + "content']//*)").output, "3");
}

TEST_P(HostileText, FeedparserReadsTheGlyphs) {
  const WebListing listing = HostileListing(GetParam());
  const ParsedFeed feed =
      ParseWithFeedparser(dir_.Write("feed.xml", RenderAtomFeed(listing)), dir_.path());
  SKIP_UNLESS_RAN(feed.check);
  ASSERT_EQ(feed.check.problem, "");
  // feedparser sets bozo when a feed is not well-formed; it may still return entries, so the flag
  // is checked by itself.
  EXPECT_FALSE(feed.bozo) << feed.bozo_reason;
  ASSERT_EQ(feed.entries.size(), 2u);
  const ParsedEntry& entry = feed.entries[1];
  EXPECT_EQ(entry.id, AtomEntryIds(listing)[1]);
  EXPECT_EQ(entry.title, TrimmedLikeFeedparser(Glyphs(GetParam().name)));
  // The description is the content's first paragraph.
  const size_t start = entry.content.find("<p>");
  const size_t end = entry.content.find("</p>");
  ASSERT_NE(end, std::string::npos) << entry.content;
  // The content comes back as markup, so character references are resolved before comparing. The +
  // 3 skips the tag that opens the paragraph. The first closing tag is the feed's own, because
  // none of the descriptions holds one.
  EXPECT_EQ(ReadCharacterReferences(entry.content.substr(start + 3, end - start - 3)),
            Glyphs(GetParam().description))
      << entry.content;
  EXPECT_EQ(feed.title, TrimmedLikeFeedparser(Glyphs(GetParam().name + " board")));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileText, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           // GoogleTest allows only letters, digits and underscores here, so the
                           // labels must keep to these and differ from each other.
                           return std::string(info.param.label);
                         });

TEST(HostileTextInChromium, EveryRowShowsItsGlyphsAndNothingRuns) {
  // The cases share one page, so a single DOM dump covers them. The listing starts empty, and the
  // rows must then match the cases one for one and in order.
  WebListing listing = SampleListing(0);
  for (const HostileCase& c : kHostileCases) {
    listing.uploads.push_back(SampleUpload(c.name, 2, 18, c.description));
  }
  TempDir dir;
  const WebCheck dom = DumpDom(dir.Write("page.html", RenderWebPage(listing)), dir.path());
  SKIP_UNLESS_RAN(dom);
  ASSERT_EQ(dom.problem, "");
  std::vector<std::string> names, descriptions;
  for (const HostileCase& c : kHostileCases) {
    names.push_back(Glyphs(c.name));
    descriptions.push_back(Glyphs(c.description));
  }
  EXPECT_EQ(CellTexts(dom.output, "File"), names);
  EXPECT_EQ(CellTexts(dom.output, "Description"), descriptions);
  // The DOM holds no element that the descriptions spelled out.
  for (const char* element : {"<script", "<img", "<!--"}) {
    // Text in a dumped DOM has its angle brackets written as references, so a match would be a
    // real element or comment.
    EXPECT_EQ(dom.output.find(element), std::string::npos) << element;
  }
}

// --- Both documents written in pieces.

struct Writer {
  const char* label;
  bool (*write)(const WebListing&, const WebSink&);
  std::string (*render)(const WebListing&);
};

void PrintTo(const Writer& w, std::ostream* os) {
  *os << w.label;
}

class WrittenInPieces : public testing::TestWithParam<Writer> {};

TEST_P(WrittenInPieces, PiecesMakeTheWholeDocumentAndStaySmall) {
  const WebListing listing = SampleListing(6000);
  std::string joined;
  size_t pieces = 0;
  size_t largest = 0;
  EXPECT_TRUE(GetParam().write(listing, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    largest = std::max(largest, piece.size());
    return true;
  }));
  EXPECT_EQ(joined, GetParam().render(listing));
  EXPECT_GT(pieces, 10u);
  // A piece is handed on once it holds 64 KiB: it is at most that and one
  // upload more.
  EXPECT_LT(largest, ChunkedOutput::kPieceSize + 4096);
}

// A sink refuses by returning false. The writer must then stop at once and return false itself:
// exactly 2 calls, with no last piece handed on after the refusal.
TEST_P(WrittenInPieces, RefusedPieceEndsTheWriting) {
  const WebListing listing = SampleListing(3000);
  size_t calls = 0;
  EXPECT_FALSE(GetParam().write(listing, [&](std::string_view) {
    ++calls;
    return calls < 2;
  }));
  EXPECT_EQ(calls, 2u);
}

// A document below the piece size is handed on once, and no empty piece comes before or after it.
TEST_P(WrittenInPieces, SmallDocumentIsOnePiece) {
  size_t calls = 0;
  EXPECT_TRUE(GetParam().write(SampleListing(2), [&](std::string_view) {
    ++calls;
    return true;
  }));
  EXPECT_EQ(calls, 1u);
}

INSTANTIATE_TEST_SUITE_P(Documents, WrittenInPieces,
                         testing::Values(Writer{"Page", WriteWebPage, RenderWebPage},
                                         Writer{"Feed", WriteAtomFeed, RenderAtomFeed}),
                         [](const testing::TestParamInfo<Writer>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace freshet
