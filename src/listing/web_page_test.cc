/*
 * Tests the page in two ways. The RenderWebPage tests search the rendered string for exact markup,
 * starting from SampleListing and changing the fields they are about. The WebPageReaders tests
 * write the page into a temporary directory and give it to xmllint, tidy or Chromium; there the
 * order is to run the check, skip if it did not run, and then look at its problem or output.
 * FirstRowLayout goes further and puts a script into a copy of the page to ask the browser for
 * computed styles.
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

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must return void. The argument is evaluated more than once, so pass a variable, not the call
// that runs the tool.
#define SKIP_UNLESS_RAN(check)                           \
  do {                                                   \
    if (!(check).ran()) GTEST_SKIP() << (check).skipped; \
  } while (false)

// The page's background colour, for the empty page that a screenshot is
// compared with.
constexpr char kPageBackground[] = "#fbfbf7";
// A phone's window.
constexpr int kPhoneWidth = 412;
// Also the window height in ChromiumDrawsItWideAndNarrow, so a change here reaches further than
// the phone tests.
constexpr int kPhoneHeight = 915;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Goes on one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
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
  EXPECT_TRUE(Contains(page, "default-src &#39;none&#39;"));
  EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
  // Nothing to run and nothing to fetch: the one address is the feed's.
  for (const char* outside : {"<script", "src=", "url(", "@import", "<img", "<iframe"}) {
    EXPECT_FALSE(Contains(page, outside)) << outside;
  }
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
  // The heading row begins "<tr><th", so this counts upload rows alone. It also relies on the
  // sample having no page address, as rows with ids begin "<tr id=".
  EXPECT_EQ(Occurrences(page, "<tr><td>"), 4u);
}

TEST(RenderWebPage, RowShowsEveryField) {
  WebListing listing = SampleListing(0);
  WebUpload upload = SampleUpload("DOORKIT.ZIP", 3, 19, "Door-game toolkit");
  upload.size = 1234567;
  upload.downloads = 1205;
  listing.uploads = {upload};
  // Matching from <tbody> to </tbody> shows that the row is complete and that no other stands
  // beside it.
  EXPECT_TRUE(Contains(RenderWebPage(listing),
                       "<tbody>\n"
                       "<tr><td>DOORKIT.ZIP</td><td>3</td><td>1,234,567</td>"
                       "<td><time datetime=\"2026-12-19\">12/19/26</time></td><td>1,205</td>"
                       "<td>Door-game toolkit</td></tr>\n"
                       "</tbody>\n"));
}

TEST(RenderWebPage, RowsHaveTheUploadsIdsWithThePagesAddressOnly) {
  WebListing listing = SampleListing(0);
  // The first two share area, name and day, so the second's id ends in "/2". The third tells the
  // two encodings apart: "A&B.ZIP" is A%26B.ZIP in the id and A&amp;B.ZIP in the cell.
  listing.uploads = {SampleUpload("TWICE.ZIP", 3, 19), SampleUpload("TWICE.ZIP", 3, 19),
                     SampleUpload("A&B.ZIP", 12, 5)};
  EXPECT_FALSE(Contains(RenderWebPage(listing), " id="));
  listing.page_url = "https://bbs.example.org/newfiles.html";
  const std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<tr id=\"upload/3/TWICE.ZIP/2026-12-19\"><td>TWICE.ZIP</td>"));
  EXPECT_TRUE(Contains(page, "<tr id=\"upload/3/TWICE.ZIP/2026-12-19/2\"><td>TWICE.ZIP</td>"));
  EXPECT_TRUE(Contains(page, "<tr id=\"upload/12/A%26B.ZIP/2026-12-05\"><td>A&amp;B.ZIP</td>"));
  EXPECT_EQ(Occurrences(page, " id="), 3u);
}

TEST(RenderWebPage, UndatedUploadAndNegativeSize) {
  WebListing listing = SampleListing(0);
  WebUpload upload = SampleUpload("ODD.ZIP", 3, 19);
  // The sample's upload_date stays set: it is has_date that decides what the cell says.
  upload.has_date = false;
  upload.upload_date_text = "00/00/00";
  upload.size = -1234;
  listing.uploads = {upload};
  const std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<td>ODD.ZIP</td><td>3</td><td>-1,234</td><td>no date</td>"));
}

// One case of the summary: the label becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. An empty cutoff stands for a listing without a cut-off
// date.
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
  // The ">" and "</p>" pin the summary as the paragraph's whole ending text; without them a longer
  // sentence that contains it would pass.
  EXPECT_TRUE(Contains(page, std::string(">") + GetParam().summary + "</p>")) << page;
  EXPECT_EQ(Contains(page, "<table>"), GetParam().uploads > 0);
}

// Covers 0, 1 and more uploads, with and without a cut-off date; 1234 also shows the group comma.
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
  // An offset of 0 reads "Z" in the attribute but "(UTC)" in the text, and the year 2001 shows as
  // "01".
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
  EXPECT_TRUE(Contains(page, "href=\"javascript:alert(1)\" />"));
  EXPECT_FALSE(Contains(page, "<a "));
  listing.feed_url.clear();
  page = RenderWebPage(listing);
  EXPECT_FALSE(Contains(page, "<link"));
  EXPECT_FALSE(Contains(page, "<a "));
}

TEST(RenderWebPage, BoardNameIsEscapedGlyphsOrLeftOut) {
  WebListing listing = SampleListing(1);
  // The blank after \x01 also ends the escape: a hex digit there would be read as part of it.
  listing.board_name = "  <The \x01 & Board>  ";
  std::string page = RenderWebPage(listing);
  EXPECT_TRUE(Contains(page, "<title>New uploads on &lt;The ☺ &amp; Board&gt;</title>"));
  EXPECT_TRUE(Contains(page, "<h1>&lt;The ☺ &amp; Board&gt;</h1>"));
  // Blanks alone count as no name, so the title loses its "on ..." part and the heading falls back
  // to the same words.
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
  // googletest makes a new fixture object for each test, so tests do not share this directory.
  TempDir dir_;
};

TEST_F(WebPageReaders, XmllintFindsItWellFormed) {
  // With 0 uploads the page has no table, which makes it a shape of its own to check.
  for (int uploads : {0, 1, 25}) {
    const WebCheck check = CheckWellFormedXml(Write("page.html", SampleListing(uploads)));
    SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.problem, "") << uploads << " uploads";
  }
}

TEST_F(WebPageReaders, TidyFindsNothingToSay) {
  for (int uploads : {0, 1, 25}) {
    WebListing listing = SampleListing(uploads);
    // The round with one upload also drops the feed address, so that tidy sees the page both with
    // the feed's links and without them.
    if (uploads == 1) listing.feed_url.clear();
    const WebCheck check = CheckWithTidy(Write("page.html", listing));
    SKIP_UNLESS_RAN(check);
    EXPECT_EQ(check.problem, "") << uploads << " uploads";
  }
}

TEST_F(WebPageReaders, ChromiumShowsEveryUpload) {
  WebListing listing = SampleListing(12);
  // Control codes and high bytes of code page 437, which the browser has to show as the glyphs
  // that Cp437ToUtf8 gives.
  listing.uploads[4].description = std::string("Glyphs \x01\x02\xb0\xb1\xb2\xdb\x82 too");
  const WebCheck dom = DumpDom(Write("page.html", listing), dir_.path());
  SKIP_UNLESS_RAN(dom);
  // Stops the test here, because without a document the [0] below could index an empty vector.
  ASSERT_EQ(dom.problem, "");
  std::vector<std::string> names, descriptions;
  for (const WebUpload& upload : listing.uploads) {
    names.push_back(Cp437ToUtf8(upload.name));
    descriptions.push_back(Cp437ToUtf8(upload.description));
  }
  // Comparing whole vectors checks the number and the order of the rows as well as their texts.
  EXPECT_EQ(CellTexts(dom.output, "File"), names);
  EXPECT_EQ(CellTexts(dom.output, "Description"), descriptions);
  EXPECT_EQ(CellTexts(dom.output, "Uploaded")[0], "12/19/26");
  EXPECT_TRUE(Contains(dom.output, "12 files uploaded since 12/06/26."));
}

// How Chromium lays out the first row's cells: for each, the text before it
// (its ::before content) and its alignment, in a window of the width. The
// page is probed by a copy of it with a script (which the page itself
// forbids) that writes what it finds into the document.
std::vector<std::string> FirstRowLayout(const std::string& page, int width, const TempDir& dir) {
  std::string probe = page;
  const size_t policy = probe.find("<meta http-equiv=\"Content-Security-Policy\"");
  // Cuts the tag up to and including its ">", which works because the policy's text holds no ">"
  // itself. The tag must be in the page: erase throws when the position is npos.
  probe.erase(policy, probe.find('>', policy) + 1 - policy);
  // Placed just before </body>, so the rows are already parsed when the script runs. It joins the
  // cells with bars, as in "none left|none right".
  probe.insert(probe.find("</body>"),
               "<pre id=\"probe\"></pre><script>var out = [];"
               "document.querySelectorAll('tbody tr:first-child td').forEach(function (td) {"
               "out.push(getComputedStyle(td, '::before').content + ' ' +"
               "getComputedStyle(td).textAlign);});"
               "document.getElementById('probe').textContent = out.join('|');</script>");
  // The width is part of the file's name, so the probes of two widths do not overwrite each other.
  const WebCheck dom =
      DumpDom(dir.Write("probe-" + std::to_string(width) + ".html", probe), dir.path(), width, 900);
  std::vector<std::string> cells;
  if (!dom.passed()) {
    // This function cannot skip or fail the test itself, so it returns the reason as the one cell,
    // and the caller's failed comparison prints it.
    cells.push_back(dom.skipped + dom.problem);
    return cells;
  }
  const size_t start = dom.output.find("<pre id=\"probe\">");
  const size_t end = dom.output.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) return cells;
  // 16 is the length of <pre id="probe">. The dump holds the text as markup, hence the decoding.
  // The added bar ends the last cell like the others, so "a|b" becomes "a|b|" and the loop yields
  // "a" and "b".
  const std::string found =
      ReadCharacterReferences(dom.output.substr(start + 16, end - start - 16)) + "|";
  for (size_t at = 0, bar; (bar = found.find('|', at)) != std::string::npos; at = bar + 1) {
    cells.push_back(found.substr(at, bar - at));
  }
  return cells;
}

TEST_F(WebPageReaders, ChromiumLabelsEachCellAfterItsColumnOnANarrowScreenOnly) {
  // Asked first because FirstRowLayout returns strings: without this, a missing browser would look
  // like a wrong layout.
  if (ChromiumBrowser().empty()) GTEST_SKIP() << "chromium is not installed (package chromium)";
  const std::string page = RenderWebPage(SampleListing(2));
  // The style sheet's limit of 40em is 640 pixels at the usual 16 pixel font, so 900 gets the
  // table. No cell has a label there, and the area, size and downloads are aligned right.
  EXPECT_EQ(FirstRowLayout(page, 900, dir_),
            (std::vector<std::string>{"none left", "none right", "none right", "none left",
                                      "none right", "none left"}));
  // 390 lies below the limit: every cell is aligned left, and all but the file name have their
  // column's label before them.
  EXPECT_EQ(FirstRowLayout(page, 390, dir_),
            (std::vector<std::string>{"none left", "\"Area: \" left", "\"Size: \" left",
                                      "\"Uploaded: \" left", "\"Downloads: \" left",
                                      "\"Description: \" left"}));
}

TEST_F(WebPageReaders, ChromiumDrawsItWideAndNarrow) {
  const std::string page = Write("page.html", SampleListing(12));
  for (int width : {900, 390}) {
    // kPageBackground has to match the body's background in the style sheet; otherwise the shot
    // would differ from the empty page by its colour alone.
    const WebCheck shot = CheckScreenshotShowsSomething(page, dir_.path() + "/page.png", width,
                                                        kPhoneHeight, kPageBackground, dir_.path());
    SKIP_UNLESS_RAN(shot);
    EXPECT_EQ(shot.problem, "") << width << " px";
  }
}

TEST_F(WebPageReaders, ChromiumDrawsItOnAPhone) {
  const std::string page = Write("page.html", SampleListing(12));
  const WebCheck shot = CheckScreenshotShowsSomething(page, dir_.path() + "/phone.png", kPhoneWidth,
                                                      kPhoneHeight, kPageBackground, dir_.path());
  SKIP_UNLESS_RAN(shot);
  EXPECT_EQ(shot.problem, "");
}

TEST_F(WebPageReaders, ChromiumDrawsAnEmptyListingsWords) {
  // Without uploads there is no table, so the heading and the two paragraphs are what there is to
  // draw.
  const std::string page = Write("page.html", SampleListing(0));
  const WebCheck shot = CheckScreenshotShowsSomething(page, dir_.path() + "/phone.png", kPhoneWidth,
                                                      kPhoneHeight, kPageBackground, dir_.path());
  SKIP_UNLESS_RAN(shot);
  EXPECT_EQ(shot.problem, "");
}

TEST_F(WebPageReaders, XmllintReadsALargeListing) {
  // A row has 64 bytes of tags at the least, so 13,000 rows make more than 832,000 bytes, or over
  // twelve pieces of 64 KiB. A row lost or doubled between pieces would change the count.
  const std::string path = Write("page.html", SampleListing(13000));
  // local-name() is needed because the elements are in the XHTML namespace, where a plain //tbody
  // matches nothing. Staying inside tbody leaves the heading row out.
  const WebCheck rows = XPathString(path, "count(//*[local-name()='tbody']/*[local-name()='tr'])");
  SKIP_UNLESS_RAN(rows);
  ASSERT_EQ(rows.problem, "");
  EXPECT_EQ(rows.output, "13000");
}

}  // namespace
}  // namespace freshet
