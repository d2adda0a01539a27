// The web page and the Atom feed of a real run, as the programs that read
// them see them: the same uploads as the bulletins, in their order, written
// as a bulletin is, and a feed reader that shows only the new uploads as new.
#include "run/web_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/test_board.h"
#include "testing/web_checks.h"

namespace freshet {
namespace {

const char kFeedUrl[] = "https://bbs.example.org/newfiles.xml";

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

  for (const std::string& path : {html_, atom_}) {
    WebCheck xml = CheckWellFormedXml(path);
    if (!xml.ran()) GTEST_SKIP() << xml.skipped;
    EXPECT_TRUE(xml.passed()) << path << ": " << xml.problem;
  }
  WebCheck tidy = CheckWithTidy(html_);
  if (tidy.ran()) {
    EXPECT_TRUE(tidy.passed()) << tidy.problem;
  }
  WebCheck structure = CheckAtomStructure(atom_, board_.dir.path());
  if (structure.ran()) {
    EXPECT_TRUE(structure.passed()) << structure.problem;
  }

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
    EXPECT_EQ(feed.entries[1].summary, "<script>alert(1)</script> & ]]> \u263A\u2302\u00DF    end");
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
  // ALLFILES.DAT named as the page: refused, the feed and bulletins written.
  const std::string allfiles = board_.HostPath("WILDCAT/ALLFILES.DAT");
  const std::string before = ReadFileBytes(allfiles);
  unlink(atom_.c_str());
  ProcessOutcome refused = Run({"--html", allfiles, "--atom", atom_, "--feed-url", kFeedUrl});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "freshet: cannot write web page: " + allfiles +
                             ": it is C:\\WILDCAT\\ALLFILES.DAT, which this run reads\n");
  EXPECT_EQ(ReadFileBytes(allfiles), before);
  EXPECT_TRUE(FileExists(atom_));
  EXPECT_NE(DumpRow(refused.out, 12).find("Output files are complete."), std::string::npos);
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

TEST(WebOptions, AFeedAddressThatCannotBeOneIsRefused) {
  TestBoard board;
  ProcessOutcome run =
      RunProcess(board.RealProcess({"--atom", "x.xml", "--feed-url", "not an address"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("freshet: option '--feed-url': ", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace freshet
