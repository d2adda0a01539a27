// The checks by real readers find the faults they are there to find: each is
// given a document that is broken in its way.
#include "testing/web_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/atom_feed.h"
#include "listing/web_page.h"
#include "testing/test_host.h"
#include "testing/web_samples.h"

namespace freshet {
namespace {

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body, not in a
// helper. The argument is evaluated twice when the check did not run, so pass a stored result
// rather than a call. The do/while makes it one statement.
#define SKIP_UNLESS_RAN(check)                           \
  do {                                                   \
    if (!(check).ran()) GTEST_SKIP() << (check).skipped; \
  } while (false)

// Replaces the first `from` in text with `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // A text that is not found would leave the document unbroken, and the caller would then test a
  // good document as a bad one. The message names the missing text.
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE does not stop the function, and replace() at npos would throw.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class WebChecks : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(WebChecks, XmllintFindsMarkupThatIsNotWellFormed) {
  const std::string feed = RenderAtomFeed(SampleListing(2));
  const WebCheck good = CheckWellFormedXml(dir_.Write("good.xml", feed));
  SKIP_UNLESS_RAN(good);
  // The good document must pass first: a checker that objected to everything would satisfy the
  // loop below.
  EXPECT_EQ(good.problem, "");
  // In turn: a bare ampersand, an end tag that does not match, a control character XML 1.0
  // forbids, a byte that never occurs in UTF-8, and a document cut in half.
  for (const std::string& bad :
       {Replaced(feed, "Sample upload", "Sample & upload"), Replaced(feed, "</title>", "</titel>"),
        Replaced(feed, "Sample upload", std::string("Sample\x01upload")),
        Replaced(feed, "Sample upload", "Sample \xff upload"), feed.substr(0, feed.size() / 2)}) {
    EXPECT_NE(CheckWellFormedXml(dir_.Write("bad.xml", bad)).problem, "");
  }
}

TEST_F(WebChecks, AtomSchemaFindsAFeedThatIsNotAtom) {
  const std::string feed = RenderAtomFeed(SampleListing(2));
  const WebCheck good = CheckAtomStructure(dir_.Write("good.xml", feed), dir_.path());
  SKIP_UNLESS_RAN(good);
  EXPECT_EQ(good.problem, "");
  // The feed's own id is its URL.
  const std::string first_id = "<id>" + std::string(kSampleFeedUrl) + "</id>";
  const std::vector<std::string> bad = {
      Replaced(feed, first_id, ""),                                  // no feed id
      Replaced(feed, "<author>", "<writer>"),                        // no author
      Replaced(feed, "T00:00:00+01:00</updated>", "</updated>"),     // a date without a time
      Replaced(feed, "<updated>2026-12-19", "<updated>2026-12-32"),  // no such day
      Replaced(feed, first_id, "<id>not an address</id>"),           // not a URI
      Replaced(feed, "<title>SAMPLE01", "<title type=\"plain\">SAMPLE01"),
      Replaced(feed, "<title>SAMPLE02.ZIP</title>\n", ""),  // entry untitled
      Replaced(feed, "xmlns=\"http://www.w3.org/2005/Atom\"", "xmlns=\"http://example.org/\""),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // Every case overwrites the same file, so the index is what identifies a failure: case 3 is
    // December 32, which has the shape of a date but names no day.
    EXPECT_NE(CheckAtomStructure(dir_.Write("bad.xml", bad[i]), dir_.path()).problem, "")
        << "case " << i;
  }
}

TEST_F(WebChecks, TidyFindsErrorsAndWarnings) {
  const std::string page = RenderWebPage(SampleListing(2));
  const WebCheck good = CheckWithTidy(dir_.Write("good.html", page));
  SKIP_UNLESS_RAN(good);
  EXPECT_EQ(good.problem, "");
  for (const std::string& bad :
       {Replaced(page, "<title>", "<titel>"), Replaced(page, "</table>", ""),
        Replaced(page, "<tr><td>", "<tr><td class=\"name\" class=\"x\">"),
        Replaced(page, "<caption>", "<blink><caption>")}) {
    EXPECT_NE(CheckWithTidy(dir_.Write("bad.html", bad)).problem, "");
  }
}

TEST_F(WebChecks, FeedparserFlagsABrokenFeed) {
  const std::string feed = RenderAtomFeed(SampleListing(2));
  const ParsedFeed broken = ParseWithFeedparser(
      dir_.Write("bad.xml", Replaced(feed, "Sample upload", "Sample & upload")), dir_.path());
  SKIP_UNLESS_RAN(broken.check);
  // A malformed feed is something feedparser reports, not a failure to run it, so the fault shows
  // in bozo while check.problem stays empty.
  EXPECT_EQ(broken.check.problem, "");
  EXPECT_TRUE(broken.bozo);
  const ParsedFeed also_broken =
      ParseWithFeedparser(dir_.Write("bad.xml", Replaced(feed, "</feed>", "")), dir_.path());
  EXPECT_TRUE(also_broken.bozo);
  const ParsedFeed good = ParseWithFeedparser(dir_.Write("good.xml", feed), dir_.path());
  EXPECT_FALSE(good.bozo) << good.bozo_reason;
  EXPECT_EQ(good.entries.size(), 2u);
}

TEST_F(WebChecks, NewsboatCountsEntriesWithOtherIdsAsNew) {
  // Had the ids changed from run to run, the check would see every entry
  // come again.
  const std::string path = dir_.path() + "/feed.atom";
  // The feed file does not exist yet; it has to be there only by the first reload.
  Newsboat newsboat(dir_.MakeDir("newsboat"), path);
  if (!newsboat.Unavailable().empty()) GTEST_SKIP() << newsboat.Unavailable();
  WebListing listing = SampleListing(3);
  dir_.Write("feed.atom", RenderAtomFeed(listing));
  EXPECT_EQ(newsboat.ReloadAndCountUnread().output, "3");
  listing.feed_url = "https://other.example.org/newfiles.atom";
  dir_.Write("feed.atom", RenderAtomFeed(listing));
  // The path is the same but the entry ids follow feed_url, so the three cached articles stay
  // unread and three more join them: 3 + 3 = 6. With unchanged ids the count would still be 3.
  EXPECT_EQ(newsboat.ReloadAndCountUnread().output, "6");
}

TEST_F(WebChecks, ChromiumScreenshotOfAnEmptyPageShowsNothing) {
  const std::string blank =
      dir_.Write("blank.html",
                 "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title>"
                 "</head><body style=\"background:#fbfbf7\"></body></html>");
  // The page has the colour of the empty page it is compared with, so its picture cannot be
  // clearly larger.
  const WebCheck shot = CheckScreenshotShowsSomething(blank, dir_.path() + "/shot.png", 412, 915,
                                                      "#fbfbf7", dir_.path());
  SKIP_UNLESS_RAN(shot);
  EXPECT_NE(shot.problem, "");
  // The right size shows that a picture was taken, so the problem is not a failed screenshot;
  // output holds the PNG even when a problem is found.
  EXPECT_EQ(PngSize(shot.output).width, 412u);
  EXPECT_EQ(PngSize(shot.output).height, 915u);
}

TEST(UnreadCount, ReadsNewsboatsCount) {
  EXPECT_EQ(UnreadCount("12 unread articles\n"), 12);
  EXPECT_EQ(UnreadCount("0 unread articles\n"), 0);
  // Text without a leading number gives -1, which keeps an error apart from a true count of 0.
  EXPECT_EQ(UnreadCount("Error: cannot open cache\n"), -1);
  EXPECT_EQ(UnreadCount(" unread articles"), -1);
}

TEST(PngSize, ReadsTheHeaderOrNothing) {
  // The explicit length keeps the zero bytes, at which a plain literal would end. The 24 bytes are
  // the signature (8), chunk length (4), IHDR (4), width and height (4 each): 0x019c is 412 and
  // 0x0393 is 915.
  const std::string png =
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x9c\0\0\x03\x93", 24);
  EXPECT_EQ(PngSize(png).width, 412u);
  EXPECT_EQ(PngSize(png).height, 915u);
  // Twenty bytes still hold the whole width but not the height, and the result is zero all the
  // same.
  EXPECT_EQ(PngSize(png.substr(0, 20)).width, 0u);
  EXPECT_EQ(PngSize("GIF89a" + png.substr(6)).width, 0u);
}

TEST(CellTexts, ReadsCellsByTheirColumnsHeading) {
  const std::string html =
      "<table><thead><tr><th scope=\"col\">File</th><th>Uploaded</th></tr></thead><tbody>\n"
      "<tr><td>A&amp;B</td><td><time>12/19/26</time></td></tr>\n"
      "<tr id=\"upload/1/C\"><td class=\"x\">&lt;C&gt;&nbsp;&#9786;&#x263B;&bogus;</td>"
      "<td>no date</td></tr></tbody></table>";
  // Decimal 9786 is U+263A and hexadecimal 263B the sign after it; an unknown name such as &bogus;
  // stays as written.
  EXPECT_EQ(CellTexts(html, "File"), (std::vector<std::string>{"A&B", "<C>\u00A0☺☻&bogus;"}));
  EXPECT_EQ(CellTexts(html, "Uploaded"), (std::vector<std::string>{"12/19/26", "no date"}));
  EXPECT_TRUE(CellTexts(html, "Size").empty());
  // Only headings are matched: the time element inside a cell does not make a column.
  EXPECT_TRUE(CellTexts(html, "Time").empty());
}

TEST(MarkupFault, FindsWhatEscapedTextMustNotHold) {
  EXPECT_EQ(MarkupFault("a &amp; &lt;b&gt; &quot;&#39; \u263A"), "");
  EXPECT_EQ(MarkupFault("a & b"), "bare & at 2");
  // ReadCharacterReferences knows &nbsp;, but the escaping does not write it, so here it counts as
  // a bare ampersand. The number is the offset of the &.
  EXPECT_EQ(MarkupFault("&nbsp;"), "bare & at 0");
  EXPECT_EQ(MarkupFault("<b>"), "bare <");
  EXPECT_EQ(MarkupFault("'"), "bare '");
  EXPECT_EQ(MarkupFault("a\tb"), "code point 9");
  // These two bytes decode to U+0085 (2 * 64 + 5 = 133), a control character that XML 1.0 itself
  // would allow.
  EXPECT_EQ(MarkupFault("\xC2\x85"), "code point 133");
  EXPECT_EQ(MarkupFault("\xEF\xBF\xBE"), "code point 65534");
  // A three-byte sequence without its last byte: the number is 0xFFFFFFFF, the mark CodePoints
  // leaves for malformed text.
  EXPECT_EQ(MarkupFault("\xE2\x98"), "code point 4294967295");
}

TEST(ReadCharacterReferences, LeavesWhatIsNoReferenceAsItIs) {
  // No digits, digits that are not hexadecimal, and a missing semicolon each leave the text
  // untouched.
  EXPECT_EQ(ReadCharacterReferences("a & b &#; &#xZZ; &amp"), "a & b &#; &#xZZ; &amp");
  EXPECT_EQ(ReadCharacterReferences("&quot;&#39;&apos;"), "\"''");
}

}  // namespace
}  // namespace freshet
