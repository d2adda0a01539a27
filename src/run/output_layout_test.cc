// Layouts of a run's outputs, each run with --check and then for real, as an
// account of the test's own that a root run takes: the check tries what the
// run will do (a temporary file made and removed in each output's folder,
// no two outputs one file), so both reach the same verdict, with the same
// exit status and the same failure lines, and the check changes nothing.
//
// These tests need root, to make the account and give it the board; without
// it they skip.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

namespace fs = std::filesystem;

const char kFeedUrl[] = "https://bbs.example.org/new.xml";

// Runs an account tool (useradd, userdel), as often as it takes while
// another test holds the account files' lock; its exit status.
int AccountTool(const std::string& tool, const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.binary = "/usr/sbin/" + tool;
  spec.args = args;
  spec.cwd = "/";
  spec.fake_date.clear();
  int status = -1;
  for (int attempt = 0; attempt < 50; ++attempt) {
    ProcessOutcome run = RunProcess(spec);
    status = run.exited ? run.status : -1;
    // 1: the files are locked by another process, as useradd and userdel
    // say (10 for userdel's /etc/group); anything else is final.
    if (status != 1 && status != 10) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return status;
}

// An account made for one test, without a home or a shell, and removed
// with its group when the test ends.
class TestAccount {
 public:
  TestAccount() {
    if (geteuid() != 0) {
      why_ = "needs root, to make an account and give it a board";
      return;
    }
    if (access("/usr/sbin/useradd", X_OK) != 0) {
      why_ = "useradd is not installed (Debian: passwd)";
      return;
    }
    name_ = "freshet-test-" + std::to_string(getpid());
    const int status = AccountTool("useradd", {"--system", "--no-create-home", "--user-group",
                                               "--shell", "/usr/sbin/nologin", name_});
    struct passwd* entry = getpwnam(name_.c_str());
    if (status != 0 || entry == nullptr) {
      why_ = "useradd " + name_ + " failed with exit status " + std::to_string(status);
      return;
    }
    made_ = true;
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
  }
  ~TestAccount() {
    if (!made_) return;
    AccountTool("userdel", {name_});
    if (getgrnam(name_.c_str()) != nullptr) AccountTool("groupdel", {name_});
  }
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;

  bool made() const { return made_; }
  const std::string& why() const { return why_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  bool made_ = false;
  std::string why_;
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// The text with ROOT as the board's folder and ACCOUNT as the account.
std::string Filled(std::string text, const std::string& root, const std::string& account) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"ROOT", root},
                                    std::pair<std::string, std::string>{"ACCOUNT", account}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

// Every entry under the bulletins' and the web folder, with its bytes (a
// link: its text; a folder: its mode): what a check must leave as it is.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const char* top : {"c/BBS", "www"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root + "/" + top)) {
      const std::string path = entry.path().string();
      struct stat st {};
      lstat(path.c_str(), &st);
      if (S_ISLNK(st.st_mode)) {
        entries[path] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (S_ISDIR(st.st_mode)) {
        entries[path] = "folder " + std::to_string(st.st_mode & 07777);
      } else {
        entries[path] = ReadFileBytes(path);
      }
    }
  }
  return entries;
}

// The failure lines of a run's standard error: what a check writes there
// (its warnings go to its report).
std::string FailureLines(const std::string& err) {
  std::string failures;
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find('\n', at) + 1;
    const std::string line = err.substr(at, end - at);
    if (!line.starts_with("freshet: warning: ")) failures += line;
    at = end;
  }
  return failures;
}

struct Layout {
  const char* name;
  std::vector<std::string> config;
  // The web options (ROOT stands for the board's folder; the web folder is
  // ROOT/www).
  std::vector<std::string> web_args;
  // Makes the layout, once the account owns the board.
  std::function<void(TestBoard&, const TestAccount&)> setup;
  int status;
  // The real run's standard error (ROOT, ACCOUNT as above): its failure
  // lines are the check's standard error too.
  const char* err;
  // How many outputs the check's report lists, lines of it, and its last
  // line.
  int listed;
  std::vector<const char*> report;
  const char* last;
  // What the real run left (the bulletins and the web files as they were
  // before it, given).
  std::function<void(const TestBoard&, const std::map<std::string, std::string>& before)> after;
};

void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.name;
}

const char kFails[] = "The run would fail (standard error says why); nothing was written.";

void Mode(const std::string& path, mode_t mode) {
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Nothing of the board's outputs changed.
void NothingWritten(const TestBoard& board, const std::map<std::string, std::string>& before) {
  EXPECT_EQ(Snapshot(board.root()), before);
}

const Layout kLayouts[] = {
    {"ReadOnlyBulletinFolder",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
     {},
     [](TestBoard& board, const TestAccount&) { Mode(board.HostPath("BBS/DISP"), 0555); },
     1,
     "freshet: cannot create bulletin: C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): "
     "Permission denied (running as ACCOUNT)\n",
     2,
     {"C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): cannot be written: Permission denied "
      "(running as ACCOUNT)",
      "C:\\BBS\\DISP\\NEW.TXT (ROOT/c/BBS/DISP/NEW.TXT): would be left as it is: the run stops "
      "before it"},
     kFails,
     NothingWritten},
    {"ReadOnlyWebFolder",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"},
     {"--html", "ROOT/www/new.html"},
     [](TestBoard& board, const TestAccount&) { Mode(board.root() + "/www", 0555); },
     1,
     "freshet: cannot create web page: ROOT/www/new.html: Permission denied (running as "
     "ACCOUNT)\n",
     2,
     {"web page (ROOT/www/new.html): cannot be written: Permission denied (running as ACCOUNT)"},
     kFails,
     [](const TestBoard& board, const std::map<std::string, std::string>&) {
       // The bulletin is written all the same, the page is not.
       EXPECT_NE(board.Bulletin("NEW.BBS").find("A.ZIP"), std::string::npos);
       EXPECT_EQ(ListNames(board.root() + "/www"), std::vector<std::string>{});
     }},
    {"WebFileIsABulletin",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"},
     {"--html", "ROOT/c/BBS/DISP/../DISP/NEW.BBS"},
     nullptr,
     2,
     "freshet: --html ROOT/c/BBS/DISP/../DISP/NEW.BBS and the bulletin C:\\BBS\\DISP\\NEW.BBS "
     "(ROOT/c/BBS/DISP/NEW.BBS) are one file: each output needs a file of its own; nothing was "
     "written (running as ACCOUNT)\n",
     0,
     {},
     kFails,
     NothingWritten},
    {"PageAndFeedOneFile",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"},
     {"--html", "ROOT/www/new.xml", "--atom", "ROOT/www/new.xml", "--feed-url", kFeedUrl},
     nullptr,
     2,
     "freshet: --html ROOT/www/new.xml and --atom ROOT/www/new.xml are one file: each output "
     "needs a file of its own; nothing was written (running as ACCOUNT)\n",
     0,
     {},
     kFails,
     NothingWritten},
    {"TwoOutfileLinesDifferingInCase",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=c:\\bbs\\disp\\new.bbs /PAUSE", "DAYSOLD=14"},
     {},
     nullptr,
     0,
     "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG "
     "(ROOT/c/WILDCAT/FRESHET.CFG): line 2: \"OUTFILE=c:\\bbs\\disp\\new.bbs /PAUSE\" names the "
     "bulletin of line 1, C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): it is written once, "
     "as line 1 asks\n",
     1,
     {"warning: configuration file C:\\WILDCAT\\FRESHET.CFG (ROOT/c/WILDCAT/FRESHET.CFG): line 2: "
      "\"OUTFILE=c:\\bbs\\disp\\new.bbs /PAUSE\" names the bulletin of line 1, "
      "C:\\BBS\\DISP\\NEW.BBS (ROOT/c/BBS/DISP/NEW.BBS): it is written once, as line 1 asks"},
     "The run would succeed, with 1 warning above; nothing was written.",
     [](const TestBoard& board, const std::map<std::string, std::string>&) {
       // As the first line asks: cleared first, no pause.
       const std::string bulletin = board.Bulletin("NEW.BBS");
       EXPECT_TRUE(bulletin.starts_with("@CLS@\r\n")) << bulletin;
       EXPECT_EQ(bulletin.find("@PAUSE@"), std::string::npos) << bulletin;
       EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{"NEW.BBS"});
     }},
    {"LinkToABulletinAsThePage",
     {"OUTFILE=C:\\BBS\\DISP\\NEW.BBS", "DAYSOLD=14"},
     {"--html", "ROOT/www/new.html"},
     [](TestBoard& board, const TestAccount& account) {
       // A board that has run before: its bulletin is there.
       const std::string bulletin = board.HostPath("BBS/DISP/NEW.BBS");
       board.Write("c/BBS/DISP/NEW.BBS", "the old bulletin");
       const std::string link = board.root() + "/www/new.html";
       ASSERT_EQ(symlink(bulletin.c_str(), link.c_str()), 0);
       for (const std::string& path : {bulletin, link}) {
         ASSERT_EQ(lchown(path.c_str(), account.uid(), account.gid()), 0) << path;
       }
     },
     2,
     "freshet: --html ROOT/www/new.html and the bulletin C:\\BBS\\DISP\\NEW.BBS "
     "(ROOT/c/BBS/DISP/NEW.BBS) are one file: each output needs a file of its own; nothing was "
     "written (running as ACCOUNT)\n",
     0,
     {},
     kFails,
     NothingWritten},
};

class OutputLayout : public testing::TestWithParam<Layout> {};

TEST_P(OutputLayout, TheCheckAndTheRunReachTheSameVerdict) {
  const Layout& c = GetParam();
  TestAccount account;
  if (!account.made()) GTEST_SKIP() << account.why();
  TestBoard board;
  board.WriteConfig(c.config);
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.dir.MakeDir("www");
  // The board and the web folder are the account's; the test's folder, root's
  // own, lets it through.
  Mode(board.root(), 0755);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(board.root())) {
    ASSERT_EQ(lchown(entry.path().c_str(), account.uid(), account.gid()), 0) << entry.path();
  }
  if (c.setup) c.setup(board, account);
  std::vector<std::string> args = {"--user", account.name()};
  for (const std::string& arg : c.web_args) args.push_back(Filled(arg, board.root(), ""));
  auto filled = [&](const std::string& text) { return Filled(text, board.root(), account.name()); };
  const std::map<std::string, std::string> before = Snapshot(board.root());

  std::vector<std::string> check_args = args;
  check_args.push_back("--check");
  ProcessOutcome check = RunProcess(board.RealProcess(check_args));
  EXPECT_EQ(Snapshot(board.root()), before) << "the check changed the outputs' folders";
  ProcessOutcome run = RunProcess(board.RealProcess(args));

  ASSERT_TRUE(check.exited && run.exited);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, filled(c.err));
  // The same verdict from both.
  EXPECT_EQ(check.status, run.status) << check.err;
  EXPECT_EQ(check.err, FailureLines(run.err));
  for (const char* line : c.report) {
    EXPECT_NE(check.out.find(filled(line) + "\n"), std::string::npos)
        << filled(line) << "\nnot in the report:\n"
        << check.out;
  }
  EXPECT_TRUE(check.out.ends_with(std::string(c.last) + "\n")) << check.out;
  // Each output once: a file that two lines name is one.
  int listed = 0;
  for (size_t at = 0; at < check.out.size(); at = check.out.find('\n', at) + 1) {
    for (const char* start : {"C:\\", "web page (", "Atom feed ("}) {
      if (check.out.compare(at, std::strlen(start), start) == 0) ++listed;
    }
  }
  EXPECT_EQ(listed, c.listed) << check.out;
  c.after(board, before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace freshet
