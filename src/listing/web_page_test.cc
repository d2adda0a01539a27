/*
 * Checks the page in two ways. The RenderWebPage tests look for exact pieces of markup in pages
 * made from sample listings, whose board name, cut-off date and feed address the expected texts
 * repeat. The WebPageReaders tests write the page to a temporary directory and let xmllint, Tidy
 * and Chromium read it. A check of the second kind first says whether it ran; if it did not, the
 * test is skipped, and otherwise its problem text must be empty.
 */
#include "listing/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "testing/test_host.h"
#include "testing/web_checks.h"
#include "testing/web_samples.h"

namespace freshet {
namespace {

// GTEST_SKIP returns from the function it stands in, so this must be used in the test's own body,
// not in a helper. Inside a loop it ends the whole test, not one round. The do-while makes it a
// single statement.
#define SKIP_UNLESS_RAN(check)                           \
  do {                                                   \
    if (!(check).ran()) GTEST_SKIP() << (check).skipped; \
  } while (false)

// The page's background colour, for the empty page that a screenshot is
// compared with.
constexpr char kPageBackground[] = "#fbfbf7";
// A phone's window.
constexpr int kPhoneWidth = 412;
constexpr int kPhoneHeight = 915;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Occurrences(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST(RenderWebPage, IsOneSelfContainedDocument) {
  const std::string page = RenderWebPage(SampleListing(3));
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                       "lang=\"en\" xml:lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"));
  EXPECT_TRUE(Contains(page,
                       "<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\" />"));
  EXPECT_TRUE(Contains(page, "<title>New uploads on The Freshet Demo Board</title>"));
  // The policy stands in an attribute, where the escaper writes its single quotes as character
  // references.
  EXPECT_TRUE(Contains(page, "default-src &#39;none&#39;"));
  EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
  // Nothing to run and nothing to fetch: the one address is the feed's.
  for (const char* outside : {"<script", "src=", "url(", "@import", "<img", "<iframe"}) {
    EXPECT_FALSE(Contains(page, outside)) << outside;
  }
  // The two are the link in the head and the one below the summary; the next line shows that both
  // are the feed's. The namespace address starts with http: and so is not counted.
  EXPECT_EQ(Occurrences(page, "https://"), 2u);
  EXPECT_EQ(Occurrences(page, kSampleFeedUrl), 2u);
}

TEST(RenderWebPage, TableHasCaptionColumnHeadersAndOneRowPerUpload) {
  const std::string page = RenderWebPage(SampleListing(4));
  EXPECT_TRUE(Contains(page, "<caption>Files uploaded since 12/06/26</caption>"));
  EXPECT_TRUE(Contains(page,
                       "<tr><th scope=\"col\">File</th><th scope=\"col\">Area</th>"
                       "<th scope=\"col\">Size</th><th scope=\"col\">Uploaded</th>"
                       "<th scope=\"col\">Downloads</th><th scope=\"col\">Description</th></tr>"));
  // Body rows have a line break right after their start tag. The header row goes straight on with
  // its first heading, so it is not counted.
  EXPECT_EQ(Occurrences(page, "<tr>\n"), 4u);
}

TEST(RenderWebPage, RowShowsEveryField) {
  WebListing listing = SampleListing(0);
  WebUpload upload = SampleUpload("DOORKIT.ZIP", 3, 19, "Door-game toolkit");
  upload.size = 1234567;
  upload.downloads = 1205;
  listing.uploads = {upload};
  // The row is compared as a whole, which fixes the order of the cells, their classes and their
  // labels at once. A new column has to be added here too.
  EXPECT_TRUE(Contains(RenderWebPage(listing),
                       "<tr>\n"
                       "<td class=\"name\" data-label=\"File\">DOORKIT.ZIP</td>\n"
                       "<td class=\"number\" data-label=\"Area\">3</td>\n"
                       "<td class=\"number\" data-label=\"Size\">1,234,567</td>\n"
                       "<td data-label=\"Uploaded\"><time datetime=\"2026-12-19\">12/19/26</time>"
                       "</td>\n"
                       "<td class=\"number\" data-label=\"Downloads\">1,205</td>\n"
                       "<td class=\"description\" data-label=\"Description\">Door-game toolkit"
                       "</td>\n"
                       "</tr>\n"));
}

TEST(RenderWebPage, UndatedUploadAndNegativeSize) {
  WebListing listing = SampleListing(0);
  WebUpload upload = SampleUpload("ODD.ZIP", 3, 19);
  // The date text is left in place to show that the flag, not the text, decides what the cell
  // says.
  upload.has_date = false;
  upload.upload_date_text = "00/00/00";
  upload.size = -1234;
  listing.uploads = {upload};
  const std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<td data-label=\"Uploaded\">no date</td>"));
  EXPECT_TRUE(Contains(page, "<td class=\"number\" data-label=\"Size\">-1,234</td>"));
}

// One case of the summary's wording. The label becomes part of the test's name, so it must be
// unique and hold only letters and digits; an empty cutoff stands for a listing of every upload.
struct Wording {
  const char* label;
  int uploads;
  const char* cutoff;
  const char* summary;
};

class RenderWebPageWording : public testing::TestWithParam<Wording> {};

TEST_P(RenderWebPageWording, SaysHowManyAndSinceWhen) {
  WebListing listing = SampleListing(GetParam().uploads);
  listing.cutoff_date_text = GetParam().cutoff;
  const std::string page = RenderWebPage(listing);
  // The ">" before and the end tag after the summary make it the paragraph's whole text, so a
  // longer sentence that merely contains it does not pass.
  EXPECT_TRUE(Contains(page, std::string(">") + GetParam().summary + "</p>")) << page;
  // A page without uploads must have no table at all, not an empty one.
  EXPECT_EQ(Contains(page, "<table>"), GetParam().uploads > 0);
}

// None, one and many uploads, each with and without a cut-off date, reach every branch of the
// wording. The 1,234 also shows the thousands separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderWebPageWording,
    testing::Values(Wording{"None", 0, "12/06/26", "No files were uploaded since 12/06/26."},
                    Wording{"One", 1, "12/06/26", "1 file uploaded since 12/06/26."},
                    Wording{"Many", 1234, "12/06/26", "1,234 files uploaded since 12/06/26."},
                    Wording{"NoneWithoutCutoff", 0, "", "The board lists no uploads."},
                    Wording{"OneWithoutCutoff", 1, "",
                            "Every upload on the board, with no cut-off date: 1 file."},
                    Wording{"ManyWithoutCutoff", 3, "",
                            "Every upload on the board, with no cut-off date: 3 files."}),
    [](const testing::TestParamInfo<Wording>& info) { return std::string(info.param.label); });

TEST(RenderWebPage, SaysWhenItWasMade) {
  WebListing listing = SampleListing(1);
  EXPECT_TRUE(Contains(RenderWebPage(listing),
                       "Made <time datetime=\"2026-12-20T04:30:15+01:00\">12/20/26 at 04:30 "
                       "(UTC+01:00)</time>."));
  // With an offset of 0 the attribute ends in Z and the visible text says UTC without digits. The
  // year 2001 shows that the two-digit year keeps its leading zero.
  listing.run_time = {2001, 2, 3, 14, 5, 0, 0};
  EXPECT_TRUE(Contains(RenderWebPage(listing),
                       "Made <time datetime=\"2001-02-03T14:05:00Z\">02/03/01 at 14:05 (UTC)"
                       "</time>."));
}

TEST(RenderWebPage, LinksTheFeedWhenThereIsOne) {
  WebListing listing = SampleListing(1);
  std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page,
                       "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New uploads "
                       "on The Freshet Demo Board\" href=\"" +
                           std::string(kSampleFeedUrl) + "\" />"));
  EXPECT_TRUE(Contains(page, "<a href=\"" + std::string(kSampleFeedUrl) +
                                 "\" type=\"application/atom+xml\">Atom feed</a>"));
  // An address that is no web page's is named to feed readers, not linked.
  listing.feed_url = "javascript:alert(1)";
  page = RenderWebPage(listing);
  // The closing characters directly after the address match only the head's link element, as the
  // visible link has a type attribute there.
  EXPECT_TRUE(Contains(page, "href=\"javascript:alert(1)\" />"));
  EXPECT_FALSE(Contains(page, "<a "));
  // Without an address both the head's element and the visible link must go.
  listing.feed_url.clear();
  page = RenderWebPage(listing);
  EXPECT_FALSE(Contains(page, "<link"));
  EXPECT_FALSE(Contains(page, "<a "));
}

TEST(RenderWebPage, BoardNameIsEscapedGlyphsOrLeftOut) {
  WebListing listing = SampleListing(1);
  // Byte 0x01 is a smiling face in code page 437 and must come out as that glyph, not as a control
  // character. The outer blanks are trimmed, the inner ones kept.
  listing.board_name = "  <The \x01 & Board>  ";
  std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<title>New uploads on &lt;The ☺ &amp; Board&gt;</title>"));
  EXPECT_TRUE(Contains(page, "<h1>&lt;The ☺ &amp; Board&gt;</h1>"));
  // A name of blanks only must not leave "New uploads on" dangling in the title or an empty
  // heading.
  listing.board_name = "   ";
  page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<title>New uploads</title>"));
  EXPECT_TRUE(Contains(page, "<h1>New uploads</h1>"));
}

// --- Real readers of the page.

class WebPageReaders : public testing::Test {
 protected:
  std::string Write(const std::string& name, const WebListing& listing) {
    return dir_.Write(name, RenderWebPage(listing));
  }
  TempDir dir_;
};

// The sizes take in the page without a table, the singular wording and a table of many rows.
TEST_F(WebPageReaders, XmllintFindsItWellFormed) {
  for (int uploads : {0, 1, 25}) {
    const WebCheck check = CheckWellFormedXml(Write("page.html", SampleListing(uploads)));
    SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.problem, "") << uploads << " uploads";
  }
}

TEST_F(WebPageReaders, TidyFindsNothingToSay) {
  for (int uploads : {0, 1, 25}) {
    WebListing listing = SampleListing(uploads);
    // One round goes without a feed address, so that Tidy also sees the page without its two
    // links.
    if (uploads == 1) listing.feed_url.clear();
    const WebCheck check = CheckWithTidy(Write("page.html", listing));
    SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.problem, "") << uploads << " uploads";
  }
}

TEST_F(WebPageReaders, ChromiumShowsEveryUpload) {
  WebListing listing = SampleListing(12);
  // Control codes, shades, a full block and an accented letter: bytes whose glyphs lie outside
  // ASCII and take several bytes in UTF-8.
  listing.uploads[4].description = std::string("Glyphs \x01\x02\xb0\xb1\xb2\xdb\x82 too");
  const WebCheck dom = DumpDom(Write("page.html", listing), dir_.path());
  SKIP_UNLESS_RAN(dom);
  // The cell texts below mean nothing if the browser failed, so the test stops here.
  ASSERT_EQ(dom.problem, "");
  std::vector<std::string> names, descriptions;
  for (const WebUpload& upload : listing.uploads) {
    // The browser undoes the escaping when it parses the page, so the cells are compared with
    // plain UTF-8 rather than with markup.
    names.push_back(Cp437ToUtf8(upload.name));
    descriptions.push_back(Cp437ToUtf8(upload.description));
  }
  EXPECT_EQ(CellTexts(dom.output, "File"), names);
  EXPECT_EQ(CellTexts(dom.output, "Description"), descriptions);
  EXPECT_EQ(CellTexts(dom.output, "Uploaded")[0], "12/19/26");
  EXPECT_TRUE(Contains(dom.output, "12 files uploaded since 12/06/26."));
}

// At the usual font size of 16 pixels, the style sheet's limit of 40em is 640 pixels. The window
// of 412 is below it, so this draws the cards, not the table.
TEST_F(WebPageReaders, ChromiumDrawsItOnAPhone) {
  const std::string page = Write("page.html", SampleListing(12));
  const WebCheck shot = CheckScreenshotShowsSomething(page, dir_.path() + "/phone.png", kPhoneWidth,
                                                      kPhoneHeight, kPageBackground, dir_.path());
  SKIP_UNLESS_RAN(shot);
  EXPECT_EQ(shot.problem, "");
}

// With no table, the heading and the few lines under it are all that can stand out from the
// background.
TEST_F(WebPageReaders, ChromiumDrawsAnEmptyListingsWords) {
  const std::string page = Write("page.html", SampleListing(0));
  const WebCheck shot = CheckScreenshotShowsSomething(page, dir_.path() + "/phone.png", kPhoneWidth,
                                                      kPhoneHeight, kPageBackground, dir_.path());
  SKIP_UNLESS_RAN(shot);
  EXPECT_EQ(shot.problem, "");
}

TEST_F(WebPageReaders, XmllintReadsALargeListing) {
  // At more than 200 characters a row, the page runs to megabytes and passes through the sink in
  // many pieces; a lost or doubled piece would show in the count or break the XML.
  const std::string path = Write("page.html", SampleListing(13000));
  // The page's elements are in the XHTML namespace, which a bare name in XPath 1.0 does not match;
  // local-name() gets round that. Asking for tbody leaves out the header row.
  const WebCheck rows = XPathString(path, "count(//*[local-name()='tbody']/*[local-name()='tr'])");
  SKIP_UNLESS_RAN(rows);
  ASSERT_EQ(rows.problem, "");
  EXPECT_EQ(rows.output, "13000");
}

}  // namespace
}  // namespace freshet
