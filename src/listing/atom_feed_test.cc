/*
 * Checks the ids and the XML made from a listing, first as plain text and then through programs
 * that read feeds. The tests start from sample listings or uploads and change the fields they are
 * about, so the expected strings also rest on the samples' fixed run time, address and board name.
 * The reader tests write the rendered feed into a temporary directory and hand its path to
 * xmllint, feedparser or Newsboat, skipping where the tool did not run. Much rests on the ids: a
 * reader knows an entry by its id, so a changed id would show an old upload as new.
 */
#include "listing/atom_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_host.h"
#include "testing/web_checks.h"
#include "testing/web_samples.h"

namespace freshet {
namespace {

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper. The argument is evaluated again for the message, so pass a variable, not
// a call.
#define SKIP_UNLESS_RAN(check)                           \
  do {                                                   \
    if (!(check).ran()) GTEST_SKIP() << (check).skipped; \
  } while (false)

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A line end at the very end adds no empty line: "a\nb\n" gives "a" and "b", and an empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes a copy, so the caller's list keeps its order. Comparing two sorted lists ignores order but
// still counts duplicates.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(AtomEntryId, IsTheFeedAddressWithTheUploadsFragment) {
  WebListing listing = SampleListing(0);
  // The numbers are the area and the day of December 2026, so 3 and 19 come back as "/3/" and
  // "/2026-12-19".
  listing.uploads = {SampleUpload("DOORKIT.ZIP", 3, 19)};
  EXPECT_EQ(AtomEntryIds(listing), std::vector<std::string>{std::string(kSampleFeedUrl) +
                                                            "#upload/3/DOORKIT.ZIP/2026-12-19"});
}

TEST(AtomEntryId, NameIsPercentEncodedGlyphs) {
  // The name is in code page 437: 0x82 is é, in UTF-8 C3 A9, and 0x01 is the smiley U+263A, in
  // UTF-8 E2 98 BA. "#" and "/" must be encoded too, or a name could add parts to the id.
  const WebUpload upload = SampleUpload(std::string("MY FILE\x82#/\x01.ZIP"), 12, 5);
  EXPECT_EQ(AtomEntryId("https://h/f.atom", upload),
            "https://h/f.atom#upload/12/MY%20FILE%C3%A9%23%2F%E2%98%BA.ZIP/2026-12-05");
}

TEST(AtomEntryId, UndatedUploadSaysSo) {
  WebUpload upload = SampleUpload("NODATE.ZIP", 1, 1);
  // The flag alone decides: upload_date still holds the sample's 1 December, which must not reach
  // the id.
  upload.has_date = false;
  upload.upload_date_text = "00/00/00";
  EXPECT_EQ(AtomEntryId("https://h/f.atom", upload),
            "https://h/f.atom#upload/1/NODATE.ZIP/undated");
}

TEST(AtomEntryId, FeedAddressLosesItsFragment) {
  // A URI has room for one fragment, so "#latest" must go before "#upload/..." is added.
  EXPECT_EQ(AtomEntryId("https://h/f.atom#latest", SampleUpload("A.ZIP", 1, 2)),
            "https://h/f.atom#upload/1/A.ZIP/2026-12-02");
}

TEST(AtomEntryIds, SameUploadKeepsItsIdFromRunToRun) {
  // The second run is later, lists one more upload before it, and the upload
  // itself has been downloaded since.
  WebListing first = SampleListing(3);
  WebListing second = SampleListing(3);
  // Year, month, day, hour, minute, second, then the offset from UTC in minutes: 60 is +01:00.
  second.run_time = {2026, 12, 21, 4, 30, 0, 60};
  // The insertion moves the old uploads to positions 1 to 3, so uploads[2] below is the first
  // run's uploads[1].
  second.uploads.insert(second.uploads.begin(), SampleUpload("AAAFIRST.ZIP", 9, 20));
  second.uploads[2].downloads += 40;
  second.uploads[2].description = "Another description";
  const std::vector<std::string> before = AtomEntryIds(first);
  const std::vector<std::string> after = AtomEntryIds(second);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), before);
}

// One change to an upload that must give it another id. The change is a plain function pointer, so
// its lambda cannot capture anything.
struct IdChange {
  const char* label;
  void (*change)(WebUpload&);
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// bytes.
void PrintTo(const IdChange& c, std::ostream* os) {
  *os << c.label;
}

class AtomEntryIdChanges : public testing::TestWithParam<IdChange> {};

TEST_P(AtomEntryIdChanges, AnotherUploadGetsAnotherId) {
  const WebUpload upload = SampleUpload("DOORKIT.ZIP", 3, 19);
  WebUpload other = upload;
  GetParam().change(other);
  EXPECT_NE(AtomEntryId(kSampleFeedUrl, upload), AtomEntryId(kSampleFeedUrl, other));
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores. NameCase pins down that names differing only in case are different uploads.
INSTANTIATE_TEST_SUITE_P(
    Changes, AtomEntryIdChanges,
    testing::Values(IdChange{"Area", [](WebUpload& u) { u.area = 4; }},
                    IdChange{"Name", [](WebUpload& u) { u.name = "DOORKIT2.ZIP"; }},
                    IdChange{"NameCase", [](WebUpload& u) { u.name = "doorkit.zip"; }},
                    IdChange{"Day", [](WebUpload& u) { u.upload_date.day = 18; }},
                    IdChange{"Month", [](WebUpload& u) { u.upload_date.month = 11; }},
                    IdChange{"Year", [](WebUpload& u) { u.upload_date.year = 2025; }},
                    IdChange{"NoDate", [](WebUpload& u) { u.has_date = false; }}),
    [](const testing::TestParamInfo<IdChange>& info) { return std::string(info.param.label); });

TEST(AtomEntryIds, SameNameAreaAndDayAreToldApartInListingOrder) {
  WebListing listing = SampleListing(0);
  // The count runs per name, area and day. The first upload gets no number, and the one in area 4
  // neither takes a number nor breaks the count, so "third" ends in "/3". Swapping equal uploads
  // would therefore swap their ids.
  listing.uploads = {
      SampleUpload("TWICE.ZIP", 3, 19, "first"), SampleUpload("TWICE.ZIP", 3, 19, "second"),
      SampleUpload("TWICE.ZIP", 4, 19, "other area"), SampleUpload("TWICE.ZIP", 3, 19, "third")};
  const std::string base = std::string(kSampleFeedUrl) + "#upload/";
  EXPECT_EQ(AtomEntryIds(listing),
            (std::vector<std::string>{
                base + "3/TWICE.ZIP/2026-12-19", base + "3/TWICE.ZIP/2026-12-19/2",
                base + "4/TWICE.ZIP/2026-12-19", base + "3/TWICE.ZIP/2026-12-19/3"}));
}

TEST(AtomEntryIds, AreAllDifferentWhateverTheNames) {
  // Names that a careless encoding would make equal, or make look like a
  // told-apart id.
  WebListing listing = SampleListing(0);
  // Each name is listed twice, so the nine names give 18 ids, nine of them with a "/2" at the end.
  // "A%20B" needs its own percent sign encoded, or it would equal "A B".
  for (const char* name : {"A B", "A%20B", "A+B", "A/B", "A", "A/2", "a b", "A\x01", "A\x02"}) {
    listing.uploads.push_back(SampleUpload(name, 1, 19));
    listing.uploads.push_back(SampleUpload(name, 1, 19));
  }
  const std::vector<std::string> ids = AtomEntryIds(listing);
  // The set drops duplicates, so the sizes agree only when no two ids are equal.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(RenderAtomFeed, HeadNamesTheBoardAndTheFeed) {
  const std::string feed = RenderAtomFeed(SampleListing(2));
  EXPECT_TRUE(
      feed.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\">\n"));
  // An entry's id goes on with "#upload/" where this one closes, so only the feed's own id can
  // match.
  EXPECT_TRUE(Contains(feed, "\n<id>" + std::string(kSampleFeedUrl) + "</id>\n"));
  EXPECT_TRUE(Contains(feed, "<link rel=\"self\" type=\"application/atom+xml\" href=\"" +
                                 std::string(kSampleFeedUrl) + "\"/>"));
  EXPECT_TRUE(Contains(feed, "\n<title>The Freshet Demo Board</title>\n"));
  EXPECT_TRUE(Contains(feed, "\n<subtitle>Files uploaded since 12/06/26</subtitle>\n"));
  EXPECT_TRUE(Contains(feed, "<author><name>The Freshet Demo Board</name></author>"));
  // The version is joined in by literal concatenation, so FRESHET_VERSION must be a macro that
  // expands to a string literal.
  EXPECT_TRUE(Contains(feed, "<generator version=\"" FRESHET_VERSION "\">FRESHET</generator>"));
  EXPECT_TRUE(feed.ends_with("</feed>\n"));
}

TEST(RenderAtomFeed, UpdatedIsTheNewestUploadsDay) {
  WebListing listing = SampleListing(0);
  // The newest upload stands in the middle, so taking the first or the last would fail. An upload
  // carries only a day, which is written as midnight at the run's UTC offset.
  listing.uploads = {SampleUpload("B.ZIP", 1, 12), SampleUpload("A.ZIP", 1, 17),
                     SampleUpload("C.ZIP", 1, 3)};
  EXPECT_TRUE(
      Contains(RenderAtomFeed(listing), "\n<updated>2026-12-17T00:00:00+01:00</updated>\n"));
}

TEST(RenderAtomFeed, UpdatedIsTheRunsTimeWithoutUploadsOrForAnUndatedOne) {
  WebListing listing = SampleListing(0);
  EXPECT_TRUE(Contains(RenderAtomFeed(listing),
                       "</subtitle>\n<updated>2026-12-20T04:30:15+01:00</updated>\n"));
  WebUpload undated = SampleUpload("X.ZIP", 1, 1);
  undated.has_date = false;
  listing.uploads = {SampleUpload("A.ZIP", 1, 17), undated};
  const std::string feed = RenderAtomFeed(listing);
  // The tag in front tells the two dates apart: the feed's own follows its subtitle, an entry's
  // follows its title.
  EXPECT_TRUE(Contains(feed, "</subtitle>\n<updated>2026-12-20T04:30:15+01:00</updated>\n"));
  EXPECT_TRUE(Contains(feed, "</title>\n<updated>2026-12-20T04:30:15+01:00</updated>\n"));
  EXPECT_TRUE(Contains(feed, " \u00B7 no upload date \u00B7 "));
}

TEST(RenderAtomFeed, UpdatedIsAnUploadsDayAfterTheRunsDay) {
  // An upload dated after the run (the board's clock was ahead) is newer
  // than an undated upload, which takes the run's time.
  WebListing listing = SampleListing(0);
  WebUpload undated = SampleUpload("X.ZIP", 1, 1);
  undated.has_date = false;
  listing.uploads = {undated, SampleUpload("A.ZIP", 1, 21), SampleUpload("B.ZIP", 1, 20)};
  EXPECT_TRUE(Contains(RenderAtomFeed(listing),
                       "</subtitle>\n<updated>2026-12-21T00:00:00+01:00</updated>\n"));
  // On the run's own day, the run's time is the later.
  listing.uploads = {SampleUpload("B.ZIP", 1, 20), undated};
  // B.ZIP counts from 00:00:00 on the 20th, which is before the run's 04:30:15 on that day.
  EXPECT_TRUE(Contains(RenderAtomFeed(listing),
                       "</subtitle>\n<updated>2026-12-20T04:30:15+01:00</updated>\n"));
}

TEST(RenderAtomFeed, EntryCarriesEveryField) {
  WebListing listing = SampleListing(0);
  WebUpload upload = SampleUpload("DOORKIT.ZIP", 3, 19, "Door-game toolkit");
  // Seven and four digits bring out the commas between thousands: 1,234,567 and 1,205.
  upload.size = 1234567;
  upload.downloads = 1205;
  listing.uploads = {upload};
  // The match runs from the opening to the closing tag, so an element added, dropped or moved
  // within the entry fails here.
  EXPECT_TRUE(Contains(RenderAtomFeed(listing),
                       "\n<entry>\n"
                       "<id>" +
                           std::string(kSampleFeedUrl) +
                           "#upload/3/DOORKIT.ZIP/2026-12-19</id>\n"
                           "<title>DOORKIT.ZIP</title>\n"
                           "<updated>2026-12-19T00:00:00+01:00</updated>\n"
                           "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
                           "<p>Door-game toolkit</p><p>File area 3 \u00B7 1,234,567 bytes \u00B7 "
                           "uploaded 12/19/26 \u00B7 1,205 downloads</p></div></content>\n"
                           "</entry>\n"));
}

TEST(RenderAtomFeed, DescriptionIsWrittenOnce) {
  WebListing listing = SampleListing(0);
  listing.uploads = {SampleUpload("DOORKIT.ZIP", 3, 19, "Unique words here")};
  const std::string feed = RenderAtomFeed(listing);
  // The first and the last find are the same place only when the words do not occur twice.
  EXPECT_EQ(feed.find("Unique words here"), feed.rfind("Unique words here"));
  EXPECT_FALSE(Contains(feed, "<summary"));
}

TEST(RenderAtomFeed, DetailsOfOneAndOfNoDescription) {
  WebListing listing = SampleListing(0);
  // An empty description leaves out its paragraph altogether, and a count of 1 takes the singular
  // "byte" and "download".
  WebUpload upload = SampleUpload("ONE.ZIP", 1, 19, "");
  upload.size = 1;
  upload.downloads = 1;
  listing.uploads = {upload};
  EXPECT_TRUE(Contains(RenderAtomFeed(listing),
                       "<div xmlns=\"http://www.w3.org/1999/xhtml\"><p>File area 1 \u00B7 1 byte "
                       "\u00B7 uploaded 12/19/26 \u00B7 1 download</p></div>"));
}

TEST(RenderAtomFeed, EntriesLinkToTheirRowsOfThePageWithItsAddressOnly) {
  WebListing listing = SampleListing(0);
  listing.uploads = {SampleUpload("TWICE.ZIP", 3, 19), SampleUpload("TWICE.ZIP", 3, 19)};
  EXPECT_FALSE(Contains(RenderAtomFeed(listing), "rel=\"alternate\""));
  listing.page_url = "https://bbs.example.org/new files.html?a=1&b='2'";
  const std::string feed = RenderAtomFeed(listing);
  // Two steps show here: the blank is percent-encoded for the URL, then "&" and "'" are escaped
  // for the XML attribute.
  const std::string page = "https://bbs.example.org/new%20files.html?a=1&amp;b=&#39;2&#39;";
  // The link's fragment is the one in the entry's id, with the "/2" of a repeated upload, so two
  // equal uploads still lead to two rows.
  EXPECT_TRUE(Contains(feed, "</updated>\n<link rel=\"alternate\" href=\"" + page +
                                 "#upload/3/TWICE.ZIP/2026-12-19\"/>\n<content "));
  EXPECT_TRUE(Contains(
      feed, "<link rel=\"alternate\" href=\"" + page + "#upload/3/TWICE.ZIP/2026-12-19/2\"/>\n"));
}

TEST(RenderAtomFeed, WithoutAddressHasAnIdStillAndNoSelfLink) {
  WebListing listing = SampleListing(1);
  listing.feed_url.clear();
  const std::string feed = RenderAtomFeed(listing);
  // The board's name, percent-encoded, stands in for the address, and the entries' ids are built
  // on it in the same way. Renaming the board would change them all.
  EXPECT_TRUE(Contains(feed, "\n<id>urn:freshet:The%20Freshet%20Demo%20Board</id>\n"));
  EXPECT_TRUE(Contains(feed, "<id>urn:freshet:The%20Freshet%20Demo%20Board#upload/1/"));
  EXPECT_FALSE(Contains(feed, "rel=\"self\""));
}

TEST(RenderAtomFeed, HostileAddressIsEscaped) {
  WebListing listing = SampleListing(1);
  listing.feed_url = "https://h/a\"><script>x</script>&b='1'";
  const std::string feed = RenderAtomFeed(listing);
  EXPECT_FALSE(Contains(feed, "<script"));
  // Quotes and angle brackets are percent-encoded, as they have no place in a URL. "&" and "'" may
  // stand in one, so they stay and are escaped for XML.
  EXPECT_TRUE(
      Contains(feed, "href=\"https://h/a%22%3E%3Cscript%3Ex%3C/script%3E&amp;b=&#39;1&#39;\""));
}

// --- Real readers of the feed.

class AtomFeedReaders : public testing::Test {
 protected:
  // Gives back the path of the written feed. The Newsboat test relies on a second write under the
  // same name replacing the first.
  std::string Write(const std::string& name, const WebListing& listing) {
    return dir_.Write(name, RenderAtomFeed(listing));
  }
  // GoogleTest makes a new fixture for each test, so no test sees another's files.
  TempDir dir_;
};

TEST_F(AtomFeedReaders, XmllintFindsItWellFormedAndAtom) {
  for (int uploads : {0, 1, 25}) {
    const std::string path = Write("feed.xml", SampleListing(uploads));
    const WebCheck well_formed = CheckWellFormedXml(path);
    // Leaves the whole test, not just this round of the loop.
    SKIP_UNLESS_RAN(well_formed);
    EXPECT_EQ(well_formed.problem, "") << uploads << " uploads";
    const WebCheck atom = CheckAtomStructure(path, dir_.path());
    EXPECT_EQ(atom.problem, "") << uploads << " uploads";
  }
}

TEST_F(AtomFeedReaders, FeedparserReadsHeadAndEntries) {
  WebListing listing = SampleListing(3);
  // A negative size is written as it stands; the " -5 bytes " check below looks for it in entry 1.
  listing.uploads[1].size = -5;
  WebUpload undated = SampleUpload("UNDATED.ZIP", 7, 1);
  undated.has_date = false;
  listing.uploads.push_back(undated);
  const ParsedFeed feed = ParseWithFeedparser(Write("feed.xml", listing), dir_.path());
  SKIP_UNLESS_RAN(feed.check);
  ASSERT_EQ(feed.check.problem, "");
  // Bozo is feedparser's flag for a feed it could read only with trouble, such as XML that is not
  // well-formed.
  EXPECT_FALSE(feed.bozo) << feed.bozo_reason;
  EXPECT_EQ(feed.version, "atom10");
  EXPECT_EQ(feed.id, kSampleFeedUrl);
  EXPECT_EQ(feed.self_link, kSampleFeedUrl);
  EXPECT_EQ(feed.title, kSampleBoardName);
  EXPECT_EQ(feed.author, kSampleBoardName);
  EXPECT_EQ(feed.generator, "FRESHET");
  EXPECT_EQ(feed.subtitle, "Files uploaded since 12/06/26");
  // The undated upload takes the run's time, 04:30:15 at UTC+01:00.
  EXPECT_EQ(feed.updated, "2026-12-20T03:30:15Z");
  const std::vector<std::string> ids = AtomEntryIds(listing);
  // Stops the test on a wrong count, since the loop below indexes four entries.
  ASSERT_EQ(feed.entries.size(), 4u);
  // Feedparser gives UTC: midnight on the 19th at +01:00 is 23:00 on the 18th.
  const char* updated[] = {"2026-12-18T23:00:00Z", "2026-12-17T23:00:00Z", "2026-12-16T23:00:00Z",
                           "2026-12-20T03:30:15Z"};
  for (size_t i = 0; i < 4; ++i) {
    const ParsedEntry& entry = feed.entries[i];
    EXPECT_EQ(entry.id, ids[i]);
    EXPECT_EQ(entry.title, listing.uploads[i].name);
    // The description is the content's, and no summary repeats it.
    EXPECT_TRUE(Contains(entry.content, "<p>" + listing.uploads[i].description + "</p>"))
        << entry.content;
    EXPECT_EQ(entry.summary, entry.content);
    // Without a link of its own, feedparser takes the entry's id for one.
    EXPECT_EQ(entry.link, ids[i]);
    EXPECT_EQ(entry.updated, updated[i]) << entry.title;
    EXPECT_TRUE(Contains(entry.content, "File area " + std::to_string(listing.uploads[i].area)))
        << entry.content;
  }
  EXPECT_TRUE(Contains(feed.entries[1].content, " -5 bytes "));
  EXPECT_TRUE(Contains(feed.entries[3].content, " no upload date "));
}

TEST_F(AtomFeedReaders, FeedparserReadsAnEmptyFeed) {
  WebListing listing = SampleListing(0);
  // Without a cutoff date the subtitle changes to "Every upload on the board" instead of ending in
  // a blank date.
  listing.cutoff_date_text.clear();
  const ParsedFeed feed = ParseWithFeedparser(Write("feed.xml", listing), dir_.path());
  SKIP_UNLESS_RAN(feed.check);
  ASSERT_EQ(feed.check.problem, "");
  EXPECT_FALSE(feed.bozo) << feed.bozo_reason;
  EXPECT_EQ(feed.subtitle, "Every upload on the board");
  EXPECT_EQ(feed.updated, "2026-12-20T03:30:15Z");
  EXPECT_TRUE(feed.entries.empty());
}

TEST_F(AtomFeedReaders, NewsboatShowsOneNewItemForOneMoreUpload) {
  // Newsboat is given this path before the file exists; Write puts each night's feed there under
  // the same name.
  const std::string path = dir_.path() + "/newfiles.atom";
  Newsboat newsboat(dir_.MakeDir("newsboat"), path);
  if (!newsboat.Unavailable().empty()) GTEST_SKIP() << newsboat.Unavailable();

  const WebListing first = SampleListing(3);
  Write("newfiles.atom", first);
  WebCheck unread = newsboat.ReloadAndCountUnread();
  // The steps build on what Newsboat has stored so far, so a failed one ends the test instead of
  // spoiling the later counts.
  ASSERT_EQ(unread.problem, "");
  EXPECT_EQ(unread.output, "3");
  // Newsboat keeps the entries under the ids the feed gives them.
  const std::vector<std::string> first_ids = AtomEntryIds(first);
  ASSERT_EQ(newsboat.MarkRead(first_ids).problem, "");
  const WebCheck read = newsboat.ReadIds();
  ASSERT_EQ(read.problem, "");
  EXPECT_EQ(Sorted(Lines(read.output)), Sorted(first_ids));
  // The same feed again brings nothing new.
  unread = newsboat.ReloadAndCountUnread();
  ASSERT_EQ(unread.problem, "");
  EXPECT_EQ(unread.output, "0");

  // The next night: one more upload, sorted in among the others; the others
  // have more downloads, and the clocks have gone forward an hour.
  WebListing second = SampleListing(3);
  // The offset of 120 minutes moves every upload's midnight to another instant, so the old entries
  // come with changed dates as well as changed contents. They must stay read all the same, by
  // their ids alone.
  second.run_time = {2026, 12, 21, 4, 30, 9, 120};
  for (WebUpload& upload : second.uploads) upload.downloads += 3;
  // Goes in at position 1, which is why its id is taken from AtomEntryIds(second)[1] below.
  second.uploads.insert(second.uploads.begin() + 1, SampleUpload("SAMPLE01A.ZIP", 2, 20));
  Write("newfiles.atom", second);
  unread = newsboat.ReloadAndCountUnread();
  ASSERT_EQ(unread.problem, "");
  EXPECT_EQ(unread.output, "1");
  // And that one is the new upload.
  ASSERT_EQ(newsboat.MarkRead({AtomEntryIds(second)[1]}).problem, "");
  unread = newsboat.ReloadAndCountUnread();
  ASSERT_EQ(unread.problem, "");
  EXPECT_EQ(unread.output, "0");
}

TEST_F(AtomFeedReaders, XmllintReadsALargeListing) {
  // About as many uploads as a board's record store can hold.
  const WebListing listing = SampleListing(13000);
  const std::string path = Write("feed.xml", listing);
  // Atom's elements are in a namespace, so a plain "entry" in XPath would match none; local-name()
  // looks at the name alone.
  const WebCheck count = XPathString(path, "count(//*[local-name()='entry'])");
  SKIP_UNLESS_RAN(count);
  ASSERT_EQ(count.problem, "");
  EXPECT_EQ(count.output, "13000");
  EXPECT_EQ(CheckAtomStructure(path, dir_.path()).problem, "");
}

}  // namespace
}  // namespace freshet
