// The web page and the Atom feed of a real run, as the programs that read
// them see them: the same uploads as the bulletins, in their order, written
// as a bulletin is, and a feed reader that shows only the new uploads as new.
#include "run/web_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "dos/dos_memory.h"
#include "dos/record_store.h"
#include "run/run_sequence.h"
#include "testing/process.h"
#include "testing/test_board.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

const char kFeedUrl[] = "https://bbs.example.org/newfiles.xml";
const char kPageUrl[] = "https://bbs.example.org/newfiles.html";

class WebRun : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.WriteConfig(
        {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
    FileRecordSpec hostile = NewUpload("HOSTILE.ZIP", kTestToday - 1,
                                       "<script>alert(1)</script> & ]]> \x01\x7F\xE1\r\n\x1A end");
    hostile.area = 12;
    hostile.size = 1234567;
    hostile.downloads = 42;
    records_ = {NewUpload("ZULU.ZIP", kTestToday - 2, "Last by name"), hostile,
                NewUpload("ALPHA.ARJ", kTestToday, "First by name"),
                NewUpload("OLD.ZIP", kTestToday - 40, "Too old to list")};
    board_.WriteAllfiles(records_);
    www_ = board_.dir.MakeDir("www");
    html_ = www_ + "/newfiles.html";
    atom_ = www_ + "/newfiles.xml";
  }
  std::vector<std::string> WebArgs() const {
    return {"--html", html_, "--atom", atom_, "--feed-url", kFeedUrl};
  }
  // xmllint finds both files well-formed, tidy has nothing to say of the
  // page and the feed has Atom's structure (each check whose tool is here).
  void ExpectWellMade() const {
    for (const std::string& path : {html_, atom_}) {
      WebCheck xml = CheckWellFormedXml(path);
      if (xml.ran()) {
        EXPECT_TRUE(xml.passed()) << path << ": " << xml.problem;
      }
    }
    WebCheck tidy = CheckWithTidy(html_);
    if (tidy.ran()) {
      EXPECT_TRUE(tidy.passed()) << tidy.problem;
    }
    WebCheck structure = CheckAtomStructure(atom_, board_.dir.path());
    if (structure.ran()) {
      EXPECT_TRUE(structure.passed()) << structure.problem;
    }
  }
  ProcessOutcome Run(const std::vector<std::string>& args) const {
    ProcessSpec spec = board_.RealProcess(args);
    // The run's time in a zone of its own, an hour ahead of UTC.
    spec.env["TZ"] = "CET-1";
    return RunProcess(spec);
  }

  TestBoard board_;
  std::vector<FileRecordSpec> records_;
  std::string www_, html_, atom_;
};

TEST_F(WebRun, PageAndFeedListTheBulletinsUploadsAndPassTheirReaders) {
  ProcessOutcome plain = Run({});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string bulletin = board_.Bulletin("NEW.TXT");
  ProcessOutcome run = Run(WebArgs());
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The bulletins and the screen as without the options.
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), bulletin);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(ListNames(www_), (std::vector<std::string>{"newfiles.html", "newfiles.xml"}));

  ExpectWellMade();

  // The feed: the listed uploads, in the bulletins' order (by name).
  ParsedFeed feed = ParseWithFeedparser(atom_, board_.dir.path());
  if (feed.check.ran()) {
    ASSERT_TRUE(feed.check.passed()) << feed.check.problem;
    EXPECT_FALSE(feed.bozo) << feed.bozo_reason;
    EXPECT_EQ(feed.version, "atom10");
    EXPECT_EQ(feed.title, "Test Board");
    EXPECT_EQ(feed.self_link, kFeedUrl);
    ASSERT_EQ(feed.entries.size(), 3u);
    EXPECT_EQ(feed.entries[0].title, "ALPHA.ARJ");
    EXPECT_EQ(feed.entries[1].title, "HOSTILE.ZIP");
    EXPECT_EQ(feed.entries[2].title, "ZULU.ZIP");
    EXPECT_EQ(feed.entries[0].updated, "2026-12-19T23:00:00Z");  // 20 December, UTC+01:00
    EXPECT_EQ(feed.entries[1].id, std::string(kFeedUrl) + "#upload/12/HOSTILE.ZIP/2026-12-19");
    // The uploader's text as inert glyphs: markup, CDATA end and control
    // bytes as text, the line breaks as blanks.
    EXPECT_EQ(
        ReadCharacterReferences(feed.entries[1].content),
        "<p><script>alert(1)</script> & ]]> \u263A\u2302\u00DF    end</p><p>File area 12 \u00B7 "
        "1,234,567 bytes \u00B7 uploaded 12/19/26 \u00B7 42 downloads</p>");
  }
}

// The page in a browser: every upload, in that order, and nothing that runs.
TEST_F(WebRun, ChromiumShowsThePagesUploadsInTheBulletinsOrder) {
  ProcessOutcome run = Run(WebArgs());
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.status, 0) << run.err;
  WebCheck dom = DumpDom(html_, board_.dir.path());
  if (!dom.ran()) GTEST_SKIP() << dom.skipped;
  ASSERT_TRUE(dom.passed()) << dom.problem;
  EXPECT_EQ(CellTexts(dom.output, "File"),
            (std::vector<std::string>{"ALPHA.ARJ", "HOSTILE.ZIP", "ZULU.ZIP"}));
  EXPECT_EQ(dom.output.find("<script>"), std::string::npos);
  WebCheck shot = CheckScreenshotShowsSomething(html_, board_.dir.path() + "/page.png", 412, 915,
                                                "#fbfbf7", board_.dir.path());
  EXPECT_TRUE(shot.passed()) << shot.problem;
}

// A feed reader that has read yesterday's feed shows only the new upload as
// new after the next run.
TEST_F(WebRun, AFeedReaderSeesExactlyTheNewUploadAsNew) {
  ASSERT_EQ(Run(WebArgs()).status, 0);
  Newsboat reader(board_.dir.MakeDir("newsboat"), atom_);
  if (!reader.Unavailable().empty()) GTEST_SKIP() << reader.Unavailable();
  WebCheck first = reader.ReloadAndCountUnread();
  ASSERT_TRUE(first.passed()) << first.problem;
  EXPECT_EQ(first.output, "3");
  ParsedFeed feed = ParseWithFeedparser(atom_, board_.dir.path());
  std::vector<std::string> ids;
  for (const ParsedEntry& e : feed.entries) ids.push_back(e.id);
  if (!feed.check.ran()) {
    ids = {std::string(kFeedUrl) + "#upload/1/ALPHA.ARJ/2026-12-20",
           std::string(kFeedUrl) + "#upload/12/HOSTILE.ZIP/2026-12-19",
           std::string(kFeedUrl) + "#upload/1/ZULU.ZIP/2026-12-18"};
  }
  ASSERT_TRUE(reader.MarkRead(ids).passed());
  // One more upload, and the next run.
  records_.push_back(NewUpload("BRAVO.ZIP", kTestToday, "Uploaded since"));
  board_.WriteAllfiles(records_);
  ASSERT_EQ(Run(WebArgs()).status, 0);
  WebCheck second = reader.ReloadAndCountUnread();
  ASSERT_TRUE(second.passed()) << second.problem;
  EXPECT_EQ(second.output, "1");
}

// The page and the feed are written as a bulletin is: a replaced file keeps
// its mode, no temporary file is left, a file the run reads is refused.
TEST_F(WebRun, WrittenAsABulletinIs) {
  board_.dir.Write("www/newfiles.html", "old page");
  ASSERT_EQ(chmod(html_.c_str(), 04640), 0);
  ProcessOutcome run = Run(WebArgs());
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(stat(html_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // no set-id bit
  EXPECT_NE(ReadFileBytes(html_).find("ALPHA.ARJ"), std::string::npos);
  EXPECT_EQ(ListNames(www_), (std::vector<std::string>{"newfiles.html", "newfiles.xml"}));
  // ALLFILES.DAT named as the page: refused before anything is written, the
  // bulletins and the feed too.
  const std::string allfiles = board_.HostPath("WILDCAT/ALLFILES.DAT");
  const std::string before = ReadFileBytes(allfiles);
  unlink(atom_.c_str());
  ASSERT_TRUE(board_.Remove("c/BBS/DISP/NEW.TXT"));
  ProcessOutcome refused = Run({"--html", allfiles, "--atom", atom_, "--feed-url", kFeedUrl});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "freshet: --html " + allfiles +
                             " and C:\\WILDCAT\\ALLFILES.DAT, which this run reads, are one file: "
                             "no file that the run reads is ever written; nothing was written\n");
  EXPECT_EQ(ReadFileBytes(allfiles), before);
  EXPECT_FALSE(FileExists(atom_));
  EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.TXT"));
  EXPECT_EQ(DumpRow(refused.out, 12).find("Output files are complete."), std::string::npos);
}

// A page that cannot be written does not stop the feed or the bulletins;
// bulletins that cannot be written do not stop the page and the feed.
TEST_F(WebRun, OneFailureStopsNothingElse) {
  const std::string nowhere = board_.dir.path() + "/none/newfiles.html";
  ProcessOutcome run = Run({"--html", nowhere, "--atom", atom_, "--feed-url", kFeedUrl});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "freshet: cannot create web page: " + nowhere + ": No such file or directory\n");
  EXPECT_TRUE(FileExists(atom_));
  EXPECT_TRUE(board_.Exists("c/BBS/DISP/NEW.TXT"));
  // The bulletins' folder gone: their report, and the page and feed all the
  // same.
  board_.WriteConfig({"OUTFILE=C:\\BBS\\NONE\\NEW.TXT", "DAYSOLD=14"});
  unlink(atom_.c_str());
  ProcessOutcome failed = Run(WebArgs());
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("freshet: cannot find bulletin: C:\\BBS\\NONE\\NEW.TXT"),
            std::string::npos)
      << failed.err;
  EXPECT_NE(ReadFileBytes(html_).find("ZULU.ZIP"), std::string::npos);
  EXPECT_NE(ReadFileBytes(atom_).find("ZULU.ZIP"), std::string::npos);
}

// A check says what the page and the feed would be, and writes neither.
TEST_F(WebRun, ACheckSaysWhatWouldBeWritten) {
  std::vector<std::string> args = WebArgs();
  args.push_back("--check");
  ProcessOutcome check = Run(args);
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(ListNames(www_), std::vector<std::string>{});
  ASSERT_EQ(Run(WebArgs()).status, 0);
  const std::string page = "web page (" + html_ + "): would be created, " +
                           WithThousands(static_cast<int64_t>(ReadFileBytes(html_).size())) +
                           " bytes, 3 uploads listed\n";
  const std::string feed = "Atom feed (" + atom_ + "): would be created, " +
                           WithThousands(static_cast<int64_t>(ReadFileBytes(atom_).size())) +
                           " bytes, 3 uploads listed\n";
  EXPECT_NE(check.out.find(page + feed), std::string::npos) << check.out;
}

// With the page's address, each entry of the feed links to its upload's row
// of the page: a reader opens that row on a click.
TEST_F(WebRun, EachEntryLinksToItsRowOfThePage) {
  std::vector<std::string> args = WebArgs();
  args.insert(args.end(), {"--page-url", kPageUrl});
  ProcessOutcome run = Run(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string page = ReadFileBytes(html_);
  const std::string feed_text = ReadFileBytes(atom_);
  const std::vector<std::string> names = {"ALPHA.ARJ", "HOSTILE.ZIP", "ZULU.ZIP"};
  const std::vector<std::string> rows = {"upload/1/ALPHA.ARJ/2026-12-20",
                                         "upload/12/HOSTILE.ZIP/2026-12-19",
                                         "upload/1/ZULU.ZIP/2026-12-18"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(page.find("<tr id=\"" + rows[i] + "\">"), std::string::npos) << rows[i];
    EXPECT_NE(feed_text.find("<link rel=\"alternate\" href=\"" + std::string(kPageUrl) + "#" +
                             rows[i] + "\"/>"),
              std::string::npos)
        << rows[i];
  }

  ParsedFeed feed = ParseWithFeedparser(atom_, board_.dir.path());
  if (!feed.check.ran()) GTEST_SKIP() << feed.check.skipped;
  ASSERT_TRUE(feed.check.passed()) << feed.check.problem;
  EXPECT_FALSE(feed.bozo) << feed.bozo_reason;
  ASSERT_EQ(feed.entries.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ParsedEntry& entry = feed.entries[i];
    // The link is the page's address and the row's id; the id is as without
    // the option.
    EXPECT_EQ(entry.link, std::string(kPageUrl) + "#" + rows[i]);
    EXPECT_EQ(entry.id, std::string(kFeedUrl) + "#" + rows[i]);
    // The page's element of that id is the row of the entry's upload.
    const std::string fragment = entry.link.substr(entry.link.find('#') + 1);
    const WebCheck row = XPathString(html_, "string(//*[@id='" + fragment + "']/*[1])");
    if (row.ran()) {
      EXPECT_EQ(row.problem, "");
      EXPECT_EQ(row.output, names[i]);
      EXPECT_EQ(row.output, entry.title);
    }
  }
  ExpectWellMade();
}

// The rows' ids as a browser reads the page.
TEST_F(WebRun, ChromiumFindsEachEntrysRowOnThePage) {
  std::vector<std::string> args = WebArgs();
  args.insert(args.end(), {"--page-url", kPageUrl});
  ProcessOutcome run = Run(args);
  ASSERT_EQ(run.status, 0) << run.err;
  WebCheck dom = DumpDom(html_, board_.dir.path());
  if (!dom.ran()) GTEST_SKIP() << dom.skipped;
  ASSERT_TRUE(dom.passed()) << dom.problem;
  for (const char* id : {"upload/1/ALPHA.ARJ/2026-12-20", "upload/12/HOSTILE.ZIP/2026-12-19",
                         "upload/1/ZULU.ZIP/2026-12-18"}) {
    EXPECT_NE(dom.output.find("<tr id=\"" + std::string(id) + "\">"), std::string::npos) << id;
  }
}

// A reader that has read the feed without the links sees nothing new once
// they are there: the entries keep their ids.
TEST_F(WebRun, TheLinksMakeNoEntryNewToAFeedReader) {
  ASSERT_EQ(Run(WebArgs()).status, 0);
  Newsboat reader(board_.dir.MakeDir("newsboat"), atom_);
  if (!reader.Unavailable().empty()) GTEST_SKIP() << reader.Unavailable();
  WebCheck first = reader.ReloadAndCountUnread();
  ASSERT_TRUE(first.passed()) << first.problem;
  EXPECT_EQ(first.output, "3");
  const std::vector<std::string> ids = {std::string(kFeedUrl) + "#upload/1/ALPHA.ARJ/2026-12-20",
                                        std::string(kFeedUrl) + "#upload/12/HOSTILE.ZIP/2026-12-19",
                                        std::string(kFeedUrl) + "#upload/1/ZULU.ZIP/2026-12-18"};
  ASSERT_TRUE(reader.MarkRead(ids).passed());
  std::vector<std::string> args = WebArgs();
  args.insert(args.end(), {"--page-url", kPageUrl});
  ASSERT_EQ(Run(args).status, 0);
  ASSERT_NE(ReadFileBytes(atom_).find("rel=\"alternate\""), std::string::npos);
  WebCheck second = reader.ReloadAndCountUnread();
  ASSERT_TRUE(second.passed()) << second.problem;
  EXPECT_EQ(second.output, "0");
  // One more upload is the one new article.
  records_.push_back(NewUpload("BRAVO.ZIP", kTestToday, "Uploaded since"));
  board_.WriteAllfiles(records_);
  ASSERT_EQ(Run(args).status, 0);
  WebCheck third = reader.ReloadAndCountUnread();
  ASSERT_TRUE(third.passed()) << third.problem;
  EXPECT_EQ(third.output, "1");
}

struct RefusedOption {
  const char* label;
  std::vector<std::string> args;
  const char* line;  // the refusal on standard error, before "Try ..."
};

void PrintTo(const RefusedOption& c, std::ostream* os) {
  *os << c.label;
}

class WebOptionRefused : public testing::TestWithParam<RefusedOption> {};

// A page address the run cannot use is refused before anything is done:
// exit status 2, one line, nothing written.
TEST_P(WebOptionRefused, WithOneLineAndNothingDone) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  const std::string www = board.dir.MakeDir("www");
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) {
    args.push_back(arg == "PAGE" ? www + "/p.html" : arg == "FEED" ? www + "/f.xml" : arg);
  }
  ProcessOutcome run = RunProcess(board.RealProcess(args));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "freshet: " + std::string(GetParam().line) +
                         "\nTry 'freshet --help' for more information.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ListNames(www), std::vector<std::string>{});
  EXPECT_FALSE(board.Exists("c/BBS/DISP/NEW.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    PageUrl, WebOptionRefused,
    testing::Values(
        RefusedOption{"WithoutTheFeed",
                      {"--html", "PAGE", "--page-url", kPageUrl},
                      "option '--page-url' needs '--atom FILE': only the feed's entries link to "
                      "the page"},
        RefusedOption{"WithoutThePage",
                      {"--atom", "FEED", "--feed-url", kFeedUrl, "--page-url", kPageUrl},
                      "option '--page-url' needs '--html FILE': the feed's entries link to rows of "
                      "the page that this run writes"},
        RefusedOption{"Fragment",
                      {"--html", "PAGE", "--atom", "FEED", "--feed-url", kFeedUrl, "--page-url",
                       "https://bbs.example.org/newfiles.html#top"},
                      "option '--page-url': the address holds a fragment (#...); each entry links "
                      "to the address with its row's id as the fragment"},
        RefusedOption{"NoAddress",
                      {"--html", "PAGE", "--atom", "FEED", "--feed-url", kFeedUrl, "--page-url",
                       "newfiles.html"},
                      "option '--page-url': the address does not start with a scheme such as "
                      "https:"},
        RefusedOption{"Blank",
                      {"--html", "PAGE", "--atom", "FEED", "--feed-url", kFeedUrl,
                       "--page-url=https://bbs.example.org/new files.html"},
                      "option '--page-url': the address holds a blank or a control character"},
        RefusedOption{"Empty",
                      {"--html", "PAGE", "--atom", "FEED", "--feed-url", kFeedUrl, "--page-url="},
                      "option '--page-url' needs a URL"},
        RefusedOption{"GivenTwice",
                      {"--html", "PAGE", "--atom", "FEED", "--feed-url", kFeedUrl, "--page-url",
                       kPageUrl, "--page-url", kPageUrl},
                      "option '--page-url' is given twice"}),
    [](const testing::TestParamInfo<RefusedOption>& info) {
      return std::string(info.param.label);
    });

// Each listed upload keeps its own area, size and downloads through the
// sort, which moves uploads of one name among themselves too: the listing
// takes them by the sort's order.
TEST(WebListingOrder, EachUploadKeepsItsOwnFactsThroughTheSort) {
  DosMemory memory(70000);
  RecordStore store(memory);
  int16_t number = kUploadStore, code = 0;
  int32_t size = 200000, count = 40;
  store.StoreAllocate(number, size, count, code);
  ASSERT_EQ(code, kStoreOk);
  // Upload k: area k, k * 1000 bytes, k downloads, the description "upload
  // k"; the names come back in another order, most of them SAME.ZIP.
  const char* const names[] = {"SAME.ZIP", "ZULU.ZIP", "SAME.ZIP",  "SAME.ZIP", "ALPHA.ZIP",
                               "SAME.ZIP", "SAME.ZIP", "BRAVO.ZIP", "SAME.ZIP"};
  UploadList uploads;
  for (int32_t k = 1; k <= 9; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%-12s%9d12/20/26%6dupload %d", names[k - 1], k * 1000, k, k);
    store.StorePut(number, k, line, code);
    ASSERT_EQ(code, kStoreOk);
    uploads.facts.push_back(UploadFacts{k, k * 1000, kTestToday, k});
  }
  uploads.stored = 9;
  int32_t last = 9;
  int16_t order = 0, key_start = 1, key_length = 12;
  store.StoreSort(last, number, order, key_start, key_length, code);
  ASSERT_EQ(code, kStoreOk);

  WebOutput web("page.html", "", "");
  web.set_sorted(store.last_sort_order());
  const WebEntries listing = web.List(store, uploads);
  ASSERT_EQ(listing.size(), 9u);
  std::vector<std::string> listed;
  std::vector<int32_t> areas;
  for (size_t i = 0; i < listing.size(); ++i) {
    const WebEntry upload = listing[i];
    listed.emplace_back(upload.name);
    const std::string k(upload.area);
    areas.push_back(std::stoi(k));
    EXPECT_EQ(upload.description, "upload " + k) << upload.name;
    EXPECT_EQ(upload.size, k + ",000") << upload.description;
    EXPECT_EQ(upload.downloads, k) << upload.description;
  }
  // In the bulletins' order, which moves equal names too.
  EXPECT_EQ(listed,
            (std::vector<std::string>{"ALPHA.ZIP", "BRAVO.ZIP", "SAME.ZIP", "SAME.ZIP", "SAME.ZIP",
                                      "SAME.ZIP", "SAME.ZIP", "SAME.ZIP", "ZULU.ZIP"}));
  // The SAME.ZIP uploads are not in the order they were stored in (1, 3, 4,
  // 6, 7, 9), so a listing that took them by name or by place would show
  // another upload's facts.
  std::vector<int32_t> same;
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listed[i] == "SAME.ZIP") same.push_back(areas[i]);
  }
  EXPECT_NE(same, (std::vector<int32_t>{1, 3, 4, 6, 7, 9}));
}

// More uploads than the listing asks memory for ahead, in an order other
// than the one they were stored in, on days 64 apart and with no date at
// all.
TEST(WebListingOrder, ALongListingKeepsEachUploadsDateAndFacts) {
  DosMemory memory(70000);
  RecordStore store(memory);
  int16_t number = kUploadStore, code = 0;
  int32_t size = 200000, count = 40;
  store.StoreAllocate(number, size, count, code);
  ASSERT_EQ(code, kStoreOk);
  // Upload k is named so that the sort turns the order round: K40 first.
  // Every seventh has no date; the others are 0, 64 or 128 days old.
  const int32_t kUploads = 40;
  UploadList uploads;
  for (int32_t k = 1; k <= kUploads; ++k) {
    char line[128];  // room for any int in each field
    std::snprintf(line, sizeof line, "K%02d.ZIP     %9d12/20/26%6dupload %d", kUploads + 1 - k,
                  k * 1000, k, k);
    store.StorePut(number, k, line, code);
    ASSERT_EQ(code, kStoreOk);
    const int32_t day = k % 7 == 0 ? 65535 : kTestToday - 64 * (k % 3);
    uploads.facts.push_back(UploadFacts{k, k * 1000, day, k});
  }
  uploads.stored = kUploads;
  int32_t last = kUploads;
  int16_t order = 0, key_start = 1, key_length = 12;
  store.StoreSort(last, number, order, key_start, key_length, code);
  ASSERT_EQ(code, kStoreOk);

  WebOutput web("page.html", "", "");
  web.set_sorted(store.last_sort_order());
  const WebEntries listing = web.List(store, uploads);
  ASSERT_EQ(listing.size(), static_cast<size_t>(kUploads));
  const char* const kDays[] = {"2026-12-20", "2026-10-17", "2026-08-14"};
  for (size_t i = 0; i < listing.size(); ++i) {
    const WebEntry upload = listing[i];
    const int32_t k = kUploads - static_cast<int32_t>(i);
    const std::string shown = std::to_string(k);
    EXPECT_EQ(upload.name, "K" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".ZIP");
    EXPECT_EQ(upload.description, "upload " + shown);
    EXPECT_EQ(upload.area, shown);
    EXPECT_EQ(upload.downloads, shown);
    EXPECT_EQ(upload.iso_date, k % 7 == 0 ? "" : kDays[k % 3]) << "upload " << k;
  }
}

TEST(WebOptions, AFeedAddressThatCannotBeOneIsRefused) {
  TestBoard board;
  ProcessOutcome run =
      RunProcess(board.RealProcess({"--atom", "x.xml", "--feed-url", "not an address"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("freshet: option '--feed-url': ", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

// A run that stays root finds the page's and the feed's folders by the walk
// that finds the board's names: through a link that root made, never
// through one that another account made, which could lead anywhere.
TEST(WebFolders, ARunThatStaysRootFollowsOnlyRootsLinks) {
  struct Case {
    const char* name;
    uint32_t link_owner;
    bool written;
  };
  for (const Case& c : {Case{"RootsLink", 0, true}, Case{"AnotherAccountsLink", 5000, false}}) {
    SCOPED_TRACE(c.name);
    TestBoard board(TestBoard::Storage::kMemory);
    board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
    board.WriteAllfiles({NewUpload("A.ZIP")});
    board.MakeDir("www");
    board.MakeSymlink("www", "site");
    board.SetOwner("site", c.link_owner, c.link_owner);
    board.host.identity = {0, 0, 0, 0, false, true};
    board.host.accounts = {{"root", 0, 0}};
    RunOptions options;
    options.user = "root";
    options.html = board.root() + "/site/new.html";
    const int status = RunFreshet(board.host, "", options);
    EXPECT_EQ(board.Exists("www/new.html"), c.written);
    EXPECT_TRUE(board.Exists("c/BBS/DISP/NEW.TXT"));
    if (c.written) {
      EXPECT_EQ(status, 0) << board.host.errors;
      EXPECT_EQ(board.host.errors, "");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(board.host.errors,
                "freshet: cannot create web page: " + options.html +
                    ": A symlink on the way belongs to another account, and a run as root "
                    "follows none of those\n");
    }
  }
}

}  // namespace
}  // namespace freshet
