// The viewer from its arguments to its exit status, on the test hosts: the
// bulletins in memory (or on the disk), standard output and standard error
// kept by the test host, the terminal and its keys the test's own.
#include "view/view_program.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"
#include "view/ansi_render.h"
#include "view/bulletin_reader.h"
#include "view/html_render.h"

namespace freshet {
namespace {

const char kBulletinPath[] = "/bbs/DISP/NEWFILES.BBS";
const char kBulletin[] =
    "@CLS@\r\n"
    "@0E@DOORKIT.ZIP @0A@ Size: 0,000,000@0C@ | @0E@Door <kit>\r\n"
    "@PAUSE@\r\n"
    "@0B@after the pause\r\n";

// A terminal on standard output and a keyboard on standard input: the keys
// typed at the raw key waits, one each, and a signal that may come during a
// wait (or be there from the start).
class TerminalHost : public TestHost {
 public:
  explicit TerminalHost(FileSystem* files) : TestHost(files) {}

  bool output_terminal = true;
  bool input_terminal = true;
  std::vector<int> keys;
  int waits = 0;
  int signal_at_wait = 0;
  int pending_signal = 0;
  // What writing to standard output fails with, when it does.
  HostError output_error;

  bool OutputIsTerminal() override { return output_terminal; }
  bool InputIsTerminal() override { return input_terminal; }
  int ReadRawKey() override {
    ++waits;
    if (signal_at_wait != 0) {
      pending_signal = signal_at_wait;
      return -1;
    }
    if (static_cast<size_t>(waits) > keys.size()) return -1;
    return keys[static_cast<size_t>(waits - 1)];
  }
  int PendingSignal() override { return pending_signal; }
  HostError WriteOutput(const std::string& bytes) override {
    if (!output_error.ok()) return output_error;
    return TestHost::WriteOutput(bytes);
  }
};

class ViewProgramOnHost : public testing::Test {
 protected:
  void SetUp() override {
    memory_.WriteFile(kBulletinPath, kBulletin);
    memory_.MakeDirectory("/www");
    host_.output_terminal = false;
    host_.input_terminal = false;
    host_.env["TERM"] = "xterm-256color";
  }
  ViewOutcome Run(const std::vector<std::string>& args) {
    ViewerHost viewer(host_);
    return RunViewer(viewer, args);
  }
  std::string Expected(bool terminal, AnsiLook look = AnsiLook::kColour) {
    return RenderAnsi(ReadBulletin(kBulletin), terminal, look);
  }

  MemoryHost memory_;
  TerminalHost host_{&memory_};
};

TEST_F(ViewProgramOnHost, ShowsBulletinOnAPipe) {
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.end_by_signal, 0);
  EXPECT_EQ(host_.output, Expected(false, AnsiLook::kPlain));
  EXPECT_EQ(host_.errors, "");
  EXPECT_EQ(host_.waits, 0);
  EXPECT_EQ(memory_.open_descriptors(), 0u);
}

TEST_F(ViewProgramOnHost, EnvironmentIsTheHostsOwn) {
  host_.output_terminal = true;
  host_.env["NO_COLOR"] = "";
  Run({kBulletinPath});
  EXPECT_EQ(host_.output, Expected(true, AnsiLook::kMonochrome));
}

TEST_F(ViewProgramOnHost, ColourOnAPipeWhenAsked) {
  Run({"--color=always", kBulletinPath});
  EXPECT_EQ(host_.output, Expected(false, AnsiLook::kColour));
}

TEST_F(ViewProgramOnHost, FindsBulletinWithoutRegardToCase) {
  ViewOutcome outcome = Run({"--html", "/BBS/disp/newfiles.bbs"});
  EXPECT_EQ(outcome.exit_status, 0) << host_.errors;
  EXPECT_EQ(host_.output, RenderHtml(ReadBulletin(kBulletin), "NEWFILES.BBS"));
}

TEST_F(ViewProgramOnHost, WritesOutputFileInsteadOfStandardOutput) {
  memory_.WriteFile("/www/page.html", "old");
  ViewOutcome outcome = Run({"--html", "--output", "/www/page.html", kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 0) << host_.errors;
  EXPECT_EQ(memory_.ReadFile("/www/page.html"),
            RenderHtml(ReadBulletin(kBulletin), "NEWFILES.BBS"));
  EXPECT_EQ(memory_.List("/www"), std::vector<std::string>{"page.html"});
  EXPECT_EQ(host_.output, "");
  EXPECT_EQ(memory_.open_descriptors(), 0u);
}

TEST_F(ViewProgramOnHost, DeviceOutputIsWrittenInto) {
  memory_.MakeSpecialFile("/dev/ttyS0", SpecialFileKind::kCharacterDevice);
  ViewOutcome outcome = Run({"--output", "/dev/ttyS0", kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 0) << host_.errors;
  EXPECT_EQ(memory_.ReadFile("/dev/ttyS0"), Expected(false, AnsiLook::kPlain));
  EXPECT_EQ(memory_.List("/dev"), std::vector<std::string>{"ttyS0"});
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  const char* errors;
};

class ViewProgramFailures : public ViewProgramOnHost,
                            public testing::WithParamInterface<FailureCase> {};

TEST_P(ViewProgramFailures, SayWhatFailedInOneLine) {
  memory_.MakeSpecialFile("/bbs/FIFO.BBS");
  const FailureCase& c = GetParam();
  ViewOutcome outcome = Run(c.args);
  EXPECT_EQ(outcome.exit_status, c.exit_status);
  EXPECT_EQ(outcome.end_by_signal, 0);
  EXPECT_EQ(host_.errors, c.errors);
  EXPECT_EQ(host_.output, "");
  EXPECT_EQ(memory_.ReadFile(kBulletinPath), kBulletin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewProgramFailures,
    testing::Values(
        FailureCase{"NoBulletin",
                    {},
                    2,
                    "freshet-view: no bulletin file given\n"
                    "Try 'freshet-view --help' for more information.\n"},
        FailureCase{"OutputIsTheBulletin",
                    {"--output", "/bbs/DISP/./../DISP/NEWFILES.BBS", "/bbs/disp/newfiles.bbs"},
                    2,
                    "freshet-view: the output file '/bbs/DISP/./../DISP/NEWFILES.BBS' is the "
                    "bulletin itself\n"},
        FailureCase{"Missing",
                    {"/bbs/DISP/NEWFILES.RIP"},
                    1,
                    "freshet-view: cannot read '/bbs/DISP/NEWFILES.RIP': No such file or "
                    "directory\n"},
        FailureCase{"Fifo",
                    {"/bbs/fifo.bbs"},
                    1,
                    "freshet-view: cannot read '/bbs/FIFO.BBS': a FIFO, not a regular file\n"},
        FailureCase{"Folder", {"/bbs"}, 1, "freshet-view: cannot read '/bbs': Is a directory\n"},
        FailureCase{"OutputFolder",
                    {"--output", "/www", kBulletinPath},
                    1,
                    "freshet-view: cannot write '/www': Is a directory\n"},
        FailureCase{"OutputFolderMissing",
                    {"--output", "/none/page.html", kBulletinPath},
                    1,
                    "freshet-view: cannot write '/none/page.html': No such file or directory\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ViewProgramOnHost, StandardOutputThatFailsIsReported) {
  host_.output_error = HostError::FromErrno(EIO);
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.end_by_signal, 0);
  EXPECT_EQ(host_.errors, "freshet-view: cannot write to standard output: Input/output error\n");
}

// A pipe that no one reads any more: the viewer is to end by SIGPIPE, as a
// program that writes into one does, without a word.
TEST_F(ViewProgramOnHost, ClosedPipeEndsBySigpipe) {
  host_.output_error = HostError::FromErrno(EPIPE);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kBulletinPath}, {"--version"}}) {
    ViewOutcome outcome = Run(args);
    EXPECT_EQ(outcome.end_by_signal, SIGPIPE);
    EXPECT_EQ(host_.errors, "");
  }
}

// --- "@PAUSE@" on a terminal with a keyboard.

TEST_F(ViewProgramOnHost, PauseWaitsForAKeyOnATerminal) {
  host_.output_terminal = true;
  host_.input_terminal = true;
  host_.keys = {' '};
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(host_.waits, 1);
  std::vector<BulletinLine> lines = ReadBulletin(kBulletin);
  std::string expected = RenderAnsiLine(lines[0], true) + RenderAnsiLine(lines[1], true) +
                         AnsiPausePrompt() + "\n" + RenderAnsiLine(lines[3], true) + kAnsiReset;
  EXPECT_EQ(host_.output, expected);
}

TEST_F(ViewProgramOnHost, NoWaitWithoutAKeyboard) {
  host_.output_terminal = true;
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(host_.waits, 0);
  EXPECT_EQ(host_.output, Expected(true));
}

TEST_F(ViewProgramOnHost, CtrlCAtThePauseEndsTheDisplay) {
  host_.output_terminal = true;
  host_.input_terminal = true;
  host_.keys = {0x03};
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.exit_status, 130);
  EXPECT_EQ(outcome.end_by_signal, 0);
  std::vector<BulletinLine> lines = ReadBulletin(kBulletin);
  EXPECT_EQ(host_.output, RenderAnsiLine(lines[0], true) + RenderAnsiLine(lines[1], true) +
                              AnsiPausePrompt() + "\n" + kAnsiReset);
}

// A signal during the wait ends the viewer there: nothing more is written,
// and the viewer is to end by the signal.
TEST_F(ViewProgramOnHost, SignalAtThePauseEndsTheViewerThere) {
  host_.output_terminal = true;
  host_.input_terminal = true;
  host_.signal_at_wait = SIGTERM;
  ViewOutcome outcome = Run({kBulletinPath});
  EXPECT_EQ(outcome.end_by_signal, SIGTERM);
  std::vector<BulletinLine> lines = ReadBulletin(kBulletin);
  EXPECT_EQ(host_.output,
            RenderAnsiLine(lines[0], true) + RenderAnsiLine(lines[1], true) + AnsiPausePrompt());
  EXPECT_EQ(host_.errors, "");
}

// A signal that asked the viewer to end: the output file is not put in
// place, nothing is left of it, and nothing is said.
TEST_F(ViewProgramOnHost, SignalLeavesTheOutputFileAsItWas) {
  memory_.WriteFile("/www/page.html", "old");
  host_.pending_signal = SIGHUP;
  ViewOutcome outcome = Run({"--html", "--output", "/www/page.html", kBulletinPath});
  EXPECT_EQ(outcome.end_by_signal, SIGHUP);
  EXPECT_EQ(memory_.ReadFile("/www/page.html"), "old");
  EXPECT_EQ(memory_.List("/www"), std::vector<std::string>{"page.html"});
  EXPECT_EQ(host_.errors, "");
  EXPECT_EQ(memory_.open_descriptors(), 0u);
}

// --- Every file call failing in turn.

// Whichever call fails, the viewer says so in one line and exits 1, or has
// done its whole job; the page is the old one or the complete new one, and
// nothing is left behind.
TEST(ViewProgramFaults, EveryFailedCallIsReportedAndLeavesNothing) {
  const std::string page = RenderHtml(ReadBulletin(kBulletin), "NEWFILES.BBS");
  for (int64_t n = 1;; ++n) {
    MemoryHost memory;
    memory.WriteFile(kBulletinPath, kBulletin);
    memory.WriteFile("/www/page.html", "old");
    FaultHost fault(&memory);
    fault.FailCall(n, EIO);
    TestHost host(&fault);
    ViewOutcome outcome;
    {
      ViewerHost viewer(host);
      outcome = RunViewer(viewer, {"--html", "--output", "/www/page.html", kBulletinPath});
    }
    const std::string now = memory.ReadFile("/www/page.html");
    if (n > fault.call_count()) {
      EXPECT_EQ(outcome.exit_status, 0) << host.errors;
      EXPECT_EQ(now, page);
      break;
    }
    SCOPED_TRACE(DescribeCall(fault.calls()[static_cast<size_t>(n - 1)]));
    if (outcome.exit_status == 0) {
      EXPECT_EQ(host.errors, "");
      EXPECT_EQ(now, page);
    } else {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_TRUE(host.errors.starts_with("freshet-view: cannot ")) << host.errors;
      EXPECT_TRUE(host.errors.ends_with(": Input/output error\n")) << host.errors;
      EXPECT_EQ(std::count(host.errors.begin(), host.errors.end(), '\n'), 1) << host.errors;
      EXPECT_TRUE(now == "old" || now == page);
    }
    EXPECT_EQ(memory.List("/www"), std::vector<std::string>{"page.html"});
    EXPECT_EQ(memory.open_descriptors(), 0u);
    EXPECT_EQ(host.output, "");
  }
}

}  // namespace
}  // namespace freshet
