// Outputs that are one file, however their names get there: a real board on
// the disk, run in this process, with a page and a feed beside it.
#include "run/output_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "run/run_sequence.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

const char kFeedUrl[] = "https://bbs.example.org/new.xml";
const char kOwnFile[] = " are one file: each output needs a file of its own; nothing was written\n";

// ROOT in a text as the board's folder.
std::string Filled(std::string text, const std::string& root) {
  for (size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at)) {
    text.replace(at, 4, root);
    at += root.size();
  }
  return text;
}

struct WebCase {
  const char* name;
  // Made before the run: the web folder is ROOT/www.
  std::function<void(TestBoard&)> setup;
  const char* html;  // "" for none
  const char* atom;
  // The refusal's line, "" when the run writes everything.
  std::string refusal;
};

void PrintTo(const WebCase& c, std::ostream* os) {
  *os << c.name;
}

void Link(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

const WebCase kWebCases[] = {
    // A new bulletin: nothing is there yet to compare, the entry is the
    // same.
    {"PageIsANewBulletinByItsPath", nullptr, "ROOT/c/BBS/DISP/NEW.BBS", "",
     std::string("freshet: --html ROOT/c/BBS/DISP/NEW.BBS and the bulletin C:\\BBS\\DISP\\NEW.BBS "
                 "(ROOT/c/BBS/DISP/NEW.BBS)") +
         kOwnFile},
    {"PageInAFolderLinkedToTheBulletins",
     [](TestBoard& b) { Link(b.HostPath("BBS/DISP"), b.root() + "/www/disp"); },
     "ROOT/www/disp/NEW.BBS", "",
     std::string("freshet: --html ROOT/www/disp/NEW.BBS and the bulletin C:\\BBS\\DISP\\NEW.BBS "
                 "(ROOT/c/BBS/DISP/NEW.BBS)") +
         kOwnFile},
    {"FeedIsAHardLinkOfTheBulletin",
     [](TestBoard& b) {
       b.Write("c/BBS/DISP/NEW.BBS", "the old bulletin");
       ASSERT_EQ(link(b.HostPath("BBS/DISP/NEW.BBS").c_str(), (b.root() + "/www/new.xml").c_str()),
                 0);
     },
     "", "ROOT/www/new.xml",
     std::string("freshet: --atom ROOT/www/new.xml and the bulletin C:\\BBS\\DISP\\NEW.BBS "
                 "(ROOT/c/BBS/DISP/NEW.BBS)") +
         kOwnFile},
    {"FeedIsALinkToAllfiles",
     [](TestBoard& b) { Link(b.HostPath("WILDCAT/ALLFILES.DAT"), b.root() + "/www/new.xml"); }, "",
     "ROOT/www/new.xml",
     "freshet: --atom ROOT/www/new.xml and C:\\WILDCAT\\ALLFILES.DAT, which this run reads, are "
     "one file: no file that the run reads is ever written; nothing was written\n"},
    {"PageIsTheConfigurationFile", nullptr, "ROOT/c/WILDCAT/FRESHET.CFG", "",
     "freshet: --html ROOT/c/WILDCAT/FRESHET.CFG and C:\\WILDCAT\\FRESHET.CFG, which this run "
     "reads, are one file: no file that the run reads is ever written; nothing was written\n"},
    {"PageIsTheRipHeader", [](TestBoard& b) { b.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n"); },
     "ROOT/c/WILDCAT/FRESHET.RIP", "",
     "freshet: --html ROOT/c/WILDCAT/FRESHET.RIP and FRESHET.RIP, which this run reads, are one "
     "file: no file that the run reads is ever written; nothing was written\n"},
    {"PageAndFeedThroughDotDot", nullptr, "ROOT/www/new.html", "ROOT/www/../www/new.html",
     std::string("freshet: --html ROOT/www/new.html and --atom ROOT/www/../www/new.html") +
         kOwnFile},
    {"PageAndFeedInAFolderThatIsNotThere", nullptr, "ROOT/none/new.html", "ROOT/none/new.html",
     std::string("freshet: --html ROOT/none/new.html and --atom ROOT/none/new.html") + kOwnFile},
    // Names that differ in case are two files on the host.
    {"PageAndFeedDifferingInCase", nullptr, "ROOT/www/new.html", "ROOT/www/NEW.html", ""},
    // A page that is a link to a file of its own is replaced as a new file.
    {"PageIsALinkToAnotherFile",
     [](TestBoard& b) {
       b.Write("www/elsewhere.html", "another page");
       Link(b.root() + "/www/elsewhere.html", b.root() + "/www/new.html");
     },
     "ROOT/www/new.html", "ROOT/www/new.xml", ""},
};

class WebFileCollision : public testing::TestWithParam<WebCase> {};

TEST_P(WebFileCollision, IsRefusedBeforeAnythingIsWritten) {
  const WebCase& c = GetParam();
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.dir.MakeDir("www");
  if (c.setup) c.setup(board);
  const std::vector<std::string> bulletins = board.List("c/BBS/DISP");
  const std::vector<std::string> web = ListNames(board.root() + "/www");
  RunOptions options;
  options.html = Filled(c.html, board.root());
  options.atom = Filled(c.atom, board.root());
  if (!options.atom.empty()) options.feed_url = kFeedUrl;
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "--check" : "the run");
    options.check = check;
    board.host.output.clear();
    board.host.errors.clear();
    const int status = RunFreshet(board.host, "", options);
    if (c.refusal.empty()) {
      EXPECT_EQ(status, 0) << board.host.errors;
      EXPECT_EQ(board.host.errors, "");
      continue;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(board.host.errors, Filled(c.refusal, board.root()));
    EXPECT_EQ(board.List("c/BBS/DISP"), bulletins);
    EXPECT_EQ(ListNames(board.root() + "/www"), web);
    if (!check) {
      // The screen stays as the run left it: the board's files read, no
      // bulletin begun, no report.
      EXPECT_EQ(board.host.waits, std::vector<int64_t>{});
      for (int row = 11; row <= 23; ++row) {
        EXPECT_EQ(board.Row(row).find("Writing"), std::string::npos) << row;
        EXPECT_EQ(board.Row(row).find("complete"), std::string::npos) << row;
      }
    }
  }
  if (c.refusal.empty()) {
    EXPECT_NE(board.Bulletin("NEW.BBS").find("A.ZIP"), std::string::npos);
    EXPECT_NE(ReadFileBytes(options.html).find("A.ZIP"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebFileCollision, testing::ValuesIn(kWebCases),
                         [](const testing::TestParamInfo<WebCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Two OUTFILE= lines that name one file.

struct LinesCase {
  const char* name;
  std::vector<std::string> config;
  std::function<void(TestBoard&)> setup;
  // The warnings for the lines after the first ("" for none) and the
  // bulletins the run leaves.
  std::string warning;
  std::vector<std::string> bulletins;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
  *os << c.name;
}

const char kNamed[] =
    "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG (ROOT/c/WILDCAT/FRESHET.CFG): ";

const LinesCase kLinesCases[] = {
    {"ThroughDotDot",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\BBS\\DISP\\..\\DISP\\NEW.BBS /PAUSE"},
     nullptr,
     std::string(kNamed) +
         "line 2: \"OUTFILE=C:\\BBS\\DISP\\..\\DISP\\NEW.BBS /PAUSE\" names the bulletin of line "
         "1, "
         "C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): it is written once, as line 1 asks\n",
     {"NEW.BBS"}},
    {"ThroughAnotherDrive",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=D:\\DISP\\NEW.BBS /PAUSE"},
     [](TestBoard& b) {
       b.host.env["FRESHET_DRIVES"] = "C=" + b.root() + "/c;D=" + b.root() + "/c/BBS";
     },
     std::string(kNamed) +
         "line 2: \"OUTFILE=D:\\DISP\\NEW.BBS /PAUSE\" names the bulletin of line 1, "
         "C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): it is written once, as line 1 asks\n",
     {"NEW.BBS"}},
    {"OnTheDiskInAnotherCase",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\bbs\\disp\\new.bbs /PAUSE",
      "OUTFILE=C:\\BBS\\DISP\\NEW.BBS"},
     [](TestBoard& b) { b.Write("c/BBS/DISP/New.Bbs", "the old bulletin"); },
     std::string(kNamed) +
         "line 2: \"OUTFILE=C:\\bbs\\disp\\new.bbs /PAUSE\" names the bulletin of line 1, "
         "C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/New.Bbs): it is written once, as line 1 asks\n" +
         kNamed +
         "line 3: \"OUTFILE=C:\\BBS\\DISP\\NEW.BBS\" names the bulletin of line 1, "
         "C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/New.Bbs): it is written once, as line 1 asks\n",
     {"New.Bbs"}},
    // Two names of one file through a hard link are two bulletins: each
    // name is replaced on its own, as it always was.
    {"HardLinksAreTwoBulletins",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\BBS\\DISP\\OTHER.BBS /PAUSE"},
     [](TestBoard& b) {
       b.Write("c/BBS/DISP/NEW.BBS", "the old bulletin");
       ASSERT_EQ(
           link(b.HostPath("BBS/DISP/NEW.BBS").c_str(), b.HostPath("BBS/DISP/OTHER.BBS").c_str()),
           0);
     },
     "",
     {"NEW.BBS", "OTHER.BBS"}},
};

class OneFileTwoLines : public testing::TestWithParam<LinesCase> {};

TEST_P(OneFileTwoLines, IsWrittenOnceAsTheFirstLineAsks) {
  const LinesCase& c = GetParam();
  TestBoard board;
  std::vector<std::string> config = c.config;
  config.push_back("DAYSOLD=14");
  board.WriteConfig(config);
  board.WriteAllfiles({NewUpload("A.ZIP")});
  if (c.setup) c.setup(board);
  RunOptions options;
  options.verbose = true;
  ASSERT_EQ(RunFreshet(board.host, "", options), 0) << board.host.errors;
  const std::string warning = Filled(c.warning, board.root());
  EXPECT_TRUE(board.host.errors.starts_with(warning)) << board.host.errors;
  // The summary names each file written once.
  const std::string summary = board.host.errors.substr(warning.size());
  EXPECT_EQ(summary.find("wrote C:\\BBS\\DISP\\NEW.BBS (" + board.HostPath("BBS/DISP/") +
                         c.bulletins[0] + ")" + (c.bulletins.size() == 1 ? ";" : ",")),
            summary.find("wrote "))
      << summary;
  EXPECT_EQ(board.List("c/BBS/DISP"), c.bulletins);
  const std::string first = board.Read("c/BBS/DISP/" + c.bulletins[0]);
  EXPECT_TRUE(first.starts_with("@CLS@\r\n")) << first;
  EXPECT_EQ(first.find("@PAUSE@"), std::string::npos);
  if (c.bulletins.size() > 1) {
    EXPECT_NE(board.Read("c/BBS/DISP/" + c.bulletins[1]).find("@PAUSE@"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneFileTwoLines, testing::ValuesIn(kLinesCases),
                         [](const testing::TestParamInfo<LinesCase>& info) {
                           return std::string(info.param.name);
                         });

// The screen gives every OUTFILE= line its row, as it always has: the line
// whose file an earlier line wrote is shown done too, and one that fails
// after them stops the run as ever, with the bulletins before it left for
// the run after it.
TEST(OneFileTwoLines, EachLineKeepsItsRowOnTheScreen) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "OUTFILE=c:\\bbs\\disp\\new.bbs",
                     "OUTFILE=C:\\BBS\\NONE\\NEW.TXT", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  RunOptions options;
  options.verbose = true;
  EXPECT_EQ(RunFreshet(board.host, "", options), 1);
  auto row = [](const std::string& text) {
    // From column 24 of the frame, whose sides are columns 1 and 79.
    return "\u2551" + std::string(22, ' ') + Cp437ToUtf8(text) +
           std::string(77 - 22 - text.size(), ' ') + "\u2551";
  };
  EXPECT_EQ(board.Row(11), row("         C:\\BBS\\DISP\\NEW.BBS"));
  EXPECT_EQ(board.Row(12), row("         C:\\BBS\\DISP\\NEW.BBS"));
  EXPECT_EQ(board.Row(13), row("Writing: C:\\BBS\\NONE\\NEW.TXT"));
  EXPECT_NE(
      board.host.errors.find("wrote C:\\BBS\\DISP\\NEW.BBS (" + board.HostPath("BBS/DISP/NEW.BBS") +
                             "); left as it was: C:\\BBS\\NONE\\NEW.TXT;"),
      std::string::npos)
      << board.host.errors;
}

// A check makes its temporary file and removes it again; a temporary file
// that a killed run left, which the run removes, the check leaves alone.
TEST(CheckOfOutputs, LeavesWhatAKilledRunLeft) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  const char kLeftover[] = "c/BBS/DISP/.NEW.TXT.Killed12.tmp";
  board.Write(kLeftover, "left by a killed run");
  RunOptions check;
  check.check = true;
  EXPECT_EQ(RunFreshet(board.host, "", check), 0) << board.host.errors;
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{".NEW.TXT.Killed12.tmp"});
  EXPECT_EQ(RunFreshet(board.host, ""), 0) << board.host.errors;
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{"NEW.TXT"});
}

// A bulletin that cannot be written for a file it needs: its line in a
// check's report names that file, and the bulletins after it are left.
TEST(CheckOfOutputs, SaysWhichFileABulletinNeeds) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP",
                     "OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"});
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.MakeDir("c/WILDCAT/FRESHET.RIP");
  RunOptions check;
  check.check = true;
  EXPECT_EQ(RunFreshet(board.host, "", check), 1);
  const std::string report = board.host.output;
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{});
  // The run writes what the check said it would, and stops where it said.
  board.host.output.clear();
  EXPECT_EQ(RunFreshet(board.host, ""), 1);
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{"NEW.TXT"});
  const std::string disp = board.HostPath("BBS/DISP/");
  const std::string bytes = std::to_string(board.Bulletin("NEW.TXT").size());
  EXPECT_TRUE(report.starts_with(
      "C:\\BBS\\DISP\\NEW.TXT (" + disp + "NEW.TXT): would be created, " + bytes +
      " bytes, 1 upload listed\n"
      "C:\\BBS\\DISP\\NEW.RIP (" +
      disp +
      "NEW.RIP): cannot be written: cannot open RIP header FRESHET.RIP: Is a directory\n"
      "C:\\BBS\\DISP\\NEW.BBS (" +
      disp + "NEW.BBS): would be left as it is: the run stops before it\n"))
      << report;
}

}  // namespace
}  // namespace freshet
