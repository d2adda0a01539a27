// The freshet-view program itself, run on bulletins written into a temporary
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/terminal_process.h"
#include "testing/test_host.h"
#include "testing/web_checks.h"
#include "view/ansi_render.h"
#include "view/bulletin_reader.h"
#include "view/html_render.h"
#include "view/view_files.h"

namespace freshet {
namespace {

const std::string kViewer = FRESHET_VIEW_BINARY;

// The user id that a test runs the viewer as where root's viewer would
// refuse what it tests (nobody's, when the test is root); -1: the test's own.
const int kOrdinaryUser = geteuid() == 0 ? 65534 : -1;

// The viewer where any account may run it: the build tree may lie in a
// folder that only its owner enters (a package's build does), so a run as
// another account takes a copy of the binary in a folder open to all.
const std::string& ViewerAnyoneCanRun() {
  static TempDir folder;
  static const std::string copy = [] {
    std::string path = folder.Write("freshet-view", ReadFileBytes(kViewer));
    chmod(folder.path().c_str(), 0755);
    chmod(path.c_str(), 0755);
    return path;
  }();
  return copy;
}

using Environment = std::map<std::string, std::string>;

// The environment of a colour terminal, whatever the test runs in.
const Environment kColourTerminal = {{"TERM", "xterm-256color"}};

struct ViewRun {
  int exit_code = -1;  // -1: ended by a signal, or killed at the deadline
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs argv[0] with the other arguments and exactly this environment, in the
// folder cwd, standard input from /dev/null; standard output as
// ProcessSpec::stdout_to says (captured by default).
ViewRun RunView(const std::vector<std::string>& argv, int timeout_seconds = 60,
                const Environment& env = {}, const std::string& stdout_to = "", int uid = -1) {
  ProcessSpec spec;
  spec.uid = uid;
  spec.gid = uid;
  spec.binary = uid >= 0 && argv[0] == kViewer ? ViewerAnyoneCanRun() : argv[0];
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.env = env;
  spec.cwd = "/";
  spec.fake_date = "";
  spec.stdout_to = stdout_to;
  spec.deadline_ms = timeout_seconds * 1000;
  ProcessOutcome outcome = RunProcess(spec);
  ViewRun run;
  if (outcome.exited && !outcome.killed_at_deadline) run.exit_code = outcome.status;
  run.signal = outcome.signal;
  run.out = std::move(outcome.out);
  run.err = std::move(outcome.err);
  return run;
}

std::string FileMode(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "none";
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return text;
}

// A coloured bulletin as the listing writer lays it out, with "@CLS@" and
// "@PAUSE@" lines.
std::string SampleBulletin() {
  std::string bulletin = "@CLS@\r\n@07@  @1F@\xc9";
  bulletin.append(6, '\xcd');
  return bulletin +
         "\xbb@07@\r\n"
         "@07@  @1F@\xba BOARD \xba@07@\r\n"
         " \r\n"
         "@0E@DOORKIT.ZIP @0A@ Size: 0,000,000@0C@ | @0E@Door <kit> & \"tools\"\r\n"
         "@0B@Date: 12/19/26  @0F@DL's: 65,535@0C@ | @0E@\r\n"
         "@PAUSE@\r\n";
}

class ViewProgram : public testing::Test {
 protected:
  void SetUp() override { bulletin_ = folder_.Write("NEWFILES.BBS", SampleBulletin()); }
  std::string File(const std::string& name) const { return folder_.path() + "/" + name; }
  TempDir folder_;
  std::string bulletin_;
};

TEST_F(ViewProgram, ShowsBulletinAsAnsi) {
  // Standard output is a pipe: plain text, whatever TERM says of the
  // terminal the pipe may lead to.
  ViewRun plain = RunView({kViewer, bulletin_}, 60, kColourTerminal);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out,
            RenderAnsi(ReadBulletin(SampleBulletin()), /*terminal=*/false, AnsiLook::kPlain));
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  EXPECT_NE(plain.out.find("  ╔══════╗\n"), std::string::npos);

  // Asked for: the colours, and still no clear-screen sequence, no waiting.
  ViewRun run = RunView({kViewer, "--color=always", bulletin_}, 60, kColourTerminal);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, RenderAnsi(ReadBulletin(SampleBulletin()), /*terminal=*/false));
  EXPECT_TRUE(run.out.starts_with(AnsiClearScreenSeparator() + "\n"));
  EXPECT_NE(run.out.find("\x1b[37;40m  \x1b[97;44m╔══════╗\x1b[0m\n"), std::string::npos);
  EXPECT_NE(run.out.find("\x1b[93;40mDOORKIT.ZIP \x1b[92;40m Size: 0,000,000"), std::string::npos);
  EXPECT_NE(run.out.find("Press any key to continue"), std::string::npos);
  EXPECT_EQ(run.out.find("\x1b[2J"), std::string::npos);
}

TEST_F(ViewProgram, WritesHtmlToStandardOutputAndToFile) {
  ViewRun to_stdout = RunView({kViewer, "--html", bulletin_});
  ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, RenderHtml(ReadBulletin(SampleBulletin()), "NEWFILES.BBS"));
  EXPECT_NE(to_stdout.out.find("<title>NEWFILES.BBS</title>"), std::string::npos);
  EXPECT_NE(to_stdout.out.find("Door &lt;kit&gt; &amp; &quot;tools&quot;"), std::string::npos);

  std::string page = File("page.html");
  ViewRun to_file = RunView({kViewer, "--html", "--output", page, bulletin_});
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(ReadFileBytes(page), to_stdout.out);
}

// --output /dev/stdout with standard output a file: the file gets the page,
// and /dev/stdout stays the link it is.
TEST_F(ViewProgram, OutputToStandardOutputThatIsAFile) {
  struct stat before;
  ASSERT_EQ(lstat("/dev/stdout", &before), 0);
  std::string page = File("stdout.html");
  ViewRun run = RunView({kViewer, "--html", "--output", "/dev/stdout", bulletin_}, 60, {}, page);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(page), RenderHtml(ReadBulletin(SampleBulletin()), "NEWFILES.BBS"));
  struct stat after;
  ASSERT_EQ(lstat("/dev/stdout", &after), 0);
  EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(ViewProgram, ShowsGarbageFileWithoutFailing) {
  std::string garbage;
  uint32_t state = 4242;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1664525u + 1013904223u;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  garbage += std::string(100000, '@') + std::string(1000, '\0') + "@Z9@@0";
  std::string path = folder_.Write("GARBAGE.BIN", garbage);
  for (const char* mode : {"--color=never", "--html"}) {
    ViewRun run = RunView({kViewer, mode, path}, 60, {}, "/dev/null");
    EXPECT_EQ(run.exit_code, 0) << mode << ": " << run.err;
  }
  ViewRun run = RunView({kViewer, "--color=always", path}, 60, kColourTerminal);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.out == RenderAnsi(ReadBulletin(garbage), false))
      << "the coloured text differs from the renderer's";
}

TEST_F(ViewProgram, UnreadableFileExitsOne) {
  ViewRun run = RunView({kViewer, File("MISSING.BBS")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cannot read '" + File("MISSING.BBS") + "': No such file or directory"),
            std::string::npos)
      << run.err;

  ViewRun directory = RunView({kViewer, "--html", folder_.path()});
  EXPECT_EQ(directory.exit_code, 1);
  EXPECT_EQ(directory.out, "");
}

TEST_F(ViewProgram, UnwritableOutputExitsOne) {
  ViewRun run = RunView({kViewer, "--html", "--output", File("no/dir/x.html"), bulletin_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

TEST_F(ViewProgram, BadUsageExitsTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {kViewer},
      {kViewer, "--bogus", bulletin_},
      {kViewer, bulletin_, bulletin_},
      {kViewer, bulletin_, "--output"},
      {kViewer, "--html", "--output", bulletin_, bulletin_},  // would overwrite the bulletin
  };
  for (const auto& argv : bad) {
    ViewRun run = RunView(argv);
    EXPECT_EQ(run.exit_code, 2) << argv.back();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("freshet-view: ")) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(bulletin_), SampleBulletin());
}

TEST_F(ViewProgram, HelpAndVersion) {
  ViewRun help = RunView({kViewer, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: freshet-view ")) << help.out;
  ViewRun version = RunView({kViewer, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("freshet-view ") + FRESHET_VERSION + "\n");
}

// --- Only regular files of a bounded size are read.

TEST_F(ViewProgram, BulletinAboveTheLimitIsRefused) {
  std::string big = folder_.Write("BIG.BBS", "");
  for (off_t size : {static_cast<off_t>(kMaxBulletinBytes) + 1, off_t{1} << 40}) {
    ASSERT_EQ(truncate(big.c_str(), size), 0);  // sparse: costs no disk
    for (const char* mode : {"--html", "--color=never"}) {
      ViewRun run = RunView({kViewer, mode, big}, 60, {}, "/dev/null");
      EXPECT_EQ(run.exit_code, 1) << size;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "freshet-view: cannot read '" + big +
                             "': larger than 64 MiB, the most freshet-view shows\n");
    }
  }
}

TEST_F(ViewProgram, BulletinAtTheLimitIsShown) {
  std::string big = folder_.Write("BIG.BBS", "@0E@yellow\r\n");
  ASSERT_EQ(truncate(big.c_str(), kMaxBulletinBytes), 0);
  std::string page = File("big.html");
  ViewRun run = RunView({kViewer, "--html", "--output", page, big});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadFileBytes(page).ends_with("</pre>\n</body>\n</html>\n"));
}

TEST_F(ViewProgram, FifoAndDevicesAreRefusedAtOnce) {
  std::string fifo = File("NEWFILES.FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {"/dev/urandom", "a character device, not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    // A FIFO without a writer would block an open for reading for ever.
    ViewRun run = RunView({kViewer, path}, /*timeout_seconds=*/20);
    EXPECT_EQ(run.exit_code, 1) << path;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "freshet-view: cannot read '" + path + "': " + reason + "\n");
  }
}

// Showing a bulletin takes memory of about its size, not many times it:
// files of the largest size, made of what costs the renderers most, shown
// in an address space of 640 MiB, by a freshet-view built without the
// sanitizers.
TEST_F(ViewProgram, LargestBulletinsShowInABoundedAddressSpace) {
  const std::string viewer = UnsanitizedProgram("freshet-view");
  if (viewer.empty()) {
    GTEST_SKIP() << "needs freshet-view built without the sanitizers; in a sanitized build the "
                    "slow tier runs this test against the Release build (scripts/test.sh --slow)";
  }
  std::string prlimit = FindProgram("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit is not installed";
  const size_t size = kMaxBulletinBytes;
  std::string codes;
  while (codes.size() + 10 <= size) codes += "@0E@x@0A@y";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"LINES.BBS", std::string(size, '\n')},
      {"CODES.BBS", codes},
      {"ESCAPES.BBS", std::string(size, '<')},
  };
  for (const auto& [name, bytes] : files) {
    std::string path = folder_.Write(name, bytes);
    for (bool html : {true, false}) {
      std::vector<std::string> argv = {prlimit, "--as=671088640", "--", viewer};
      if (html) argv.push_back("--html");
      argv.push_back(path);
      ViewRun run = RunView(argv, 120, {}, "/dev/null");
      EXPECT_EQ(run.exit_code, 0) << name << (html ? " as HTML: " : " as ANSI: ") << run.err;
    }
    std::filesystem::remove(path);
  }
}

// --- --color, NO_COLOR and TERM.

struct LookCase {
  const char* name;
  std::vector<std::string> options;  // before the bulletin's name
  Environment environment;
  AnsiLook look;
};

void PrintTo(const LookCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewProgramLook : public testing::TestWithParam<LookCase> {
 protected:
  void SetUp() override { bulletin_ = folder_.Write("NEWFILES.BBS", SampleBulletin()); }
  std::vector<std::string> Command(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> argv = {kViewer};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(bulletin_);
    return argv;
  }
  TempDir folder_;
  std::string bulletin_;
};

class ViewProgramPipeLook : public ViewProgramLook {};

// A pipe, and a file: the same text from cron as from a shell, whatever
// NO_COLOR and TERM say; colour codes only when --color=always asks.
TEST_P(ViewProgramPipeLook, FollowsColorAlone) {
  ViewRun run = RunView(Command(), 60, GetParam().environment);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, RenderAnsi(ReadBulletin(SampleBulletin()), false, GetParam().look));
  EXPECT_EQ(run.out.find('\x1b') != std::string::npos, GetParam().look != AnsiLook::kPlain);
  // Standard output a file.
  std::string redirected = folder_.path() + "/stdout.ans";
  ViewRun to_stdout_file = RunView(Command(), 60, GetParam().environment, redirected);
  ASSERT_EQ(to_stdout_file.exit_code, 0) << to_stdout_file.err;
  EXPECT_EQ(ReadFileBytes(redirected), run.out);
  // A file made with --output.
  std::string file = folder_.path() + "/out.ans";
  ViewRun to_file = RunView(Command({"--output", file}), 60, GetParam().environment);
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(ReadFileBytes(file), run.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewProgramPipeLook,
    testing::Values(
        LookCase{"ColourTerm", {}, kColourTerminal, AnsiLook::kPlain},
        LookCase{"TermUnset", {}, {}, AnsiLook::kPlain},
        LookCase{"TermDumb", {}, {{"TERM", "dumb"}}, AnsiLook::kPlain},
        LookCase{"NoColor", {}, {{"NO_COLOR", "1"}, {"TERM", "xterm"}}, AnsiLook::kPlain},
        LookCase{"AutoColourTerm", {"--color=auto"}, kColourTerminal, AnsiLook::kPlain},
        LookCase{"Always", {"--color=always"}, {}, AnsiLook::kColour},
        LookCase{"AlwaysAlone", {"--color"}, {{"TERM", "dumb"}}, AnsiLook::kColour},
        // The command line wins over NO_COLOR.
        LookCase{"AlwaysNoColor",
                 {"--color=always"},
                 {{"NO_COLOR", ""}, {"TERM", "dumb"}},
                 AnsiLook::kColour},
        LookCase{"Never", {"--color=never"}, kColourTerminal, AnsiLook::kPlain},
        LookCase{"LastOneCounts", {"--color=never", "--color=always"}, {}, AnsiLook::kColour}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

class ViewProgramTerminalLook : public ViewProgramLook {};

// A terminal: with --color=auto, TERM unset, empty or "dumb" gets no escape
// sequence at all, NO_COLOR no colours. Standard input is not the terminal,
// so nothing waits.
TEST_P(ViewProgramTerminalLook, FollowsColorTermAndNoColor) {
  TerminalRun run;
  run.argv = Command();
  run.env = GetParam().environment;
  TerminalResult result = RunOnTerminal(run);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_FALSE(result.went_raw);
  EXPECT_EQ(result.out, RenderAnsi(ReadBulletin(SampleBulletin()), true, GetParam().look));
  switch (GetParam().look) {
    case AnsiLook::kColour:
      EXPECT_NE(result.out.find("\x1b[97;44m"), std::string::npos);
      break;
    case AnsiLook::kMonochrome:
      EXPECT_NE(result.out.find("\x1b[2J"), std::string::npos);
      EXPECT_EQ(result.out.find("\x1b[97;44m"), std::string::npos);
      EXPECT_EQ(result.out.find("4m"), std::string::npos);
      break;
    case AnsiLook::kPlain:
      EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
      EXPECT_TRUE(result.out.starts_with(AnsiClearScreenSeparator() + "\n"));
      EXPECT_NE(result.out.find("DOORKIT.ZIP"), std::string::npos);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewProgramTerminalLook,
    testing::Values(
        LookCase{"Colour", {}, kColourTerminal, AnsiLook::kColour},
        LookCase{
            "NoColor", {}, {{"NO_COLOR", "1"}, {"TERM", "xterm-256color"}}, AnsiLook::kMonochrome},
        LookCase{"NoColorEmpty", {}, {{"NO_COLOR", ""}, {"TERM", "linux"}}, AnsiLook::kMonochrome},
        LookCase{"TermDumb", {}, {{"TERM", "dumb"}}, AnsiLook::kPlain},
        LookCase{"TermEmpty", {}, {{"TERM", ""}}, AnsiLook::kPlain},
        LookCase{"TermUnset", {}, {}, AnsiLook::kPlain},
        LookCase{"TermDumbNoColor", {}, {{"NO_COLOR", "1"}, {"TERM", "dumb"}}, AnsiLook::kPlain},
        LookCase{"AutoColour", {"--color=auto"}, kColourTerminal, AnsiLook::kColour},
        LookCase{"AlwaysTermDumb", {"--color=always"}, {{"TERM", "dumb"}}, AnsiLook::kColour},
        LookCase{"AlwaysNoColor",
                 {"--color=always"},
                 {{"NO_COLOR", ""}, {"TERM", "xterm"}},
                 AnsiLook::kColour},
        LookCase{"Never", {"--color=never"}, kColourTerminal, AnsiLook::kPlain}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// --- "@PAUSE@" on a terminal with a keyboard.

struct PauseCase {
  const char* name;
  Environment environment;
  AnsiLook look;
  std::string key;
  int exit_code;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewProgramPause : public testing::TestWithParam<PauseCase> {};

TEST_P(ViewProgramPause, WaitsForAKeyAndRestoresTheTerminal) {
  const PauseCase& c = GetParam();
  TempDir folder;
  std::string bulletin = folder.Write("PAUSE.BBS", "@0E@before\r\n@PAUSE@\r\n@0A@after\r\n");
  TerminalRun run;
  run.argv = {kViewer, bulletin};
  run.env = c.environment;
  run.keyboard = true;
  run.key = c.key;
  TerminalResult result = RunOnTerminal(run);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out;
  EXPECT_TRUE(result.went_raw);
  EXPECT_TRUE(result.echo);
  EXPECT_TRUE(result.line_mode);
  std::vector<BulletinLine> lines = ReadBulletin("@0E@before\r\n");
  std::string expected = RenderAnsiLine(lines[0], true, c.look) + AnsiPausePrompt(c.look) + "\n";
  if (c.exit_code == 0) {
    // The key is used up, never echoed; the rest of the bulletin follows.
    expected += RenderAnsiLine(ReadBulletin("@0A@after\r\n")[0], true, c.look);
  }
  if (c.look != AnsiLook::kPlain) expected += kAnsiReset;
  EXPECT_EQ(result.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewProgramPause,
    testing::Values(
        PauseCase{"ColourAnyKey", kColourTerminal, AnsiLook::kColour, " ", 0},
        PauseCase{"ColourArrowKey", kColourTerminal, AnsiLook::kColour, "\x1b[A", 0},
        PauseCase{"ColourCtrlC", kColourTerminal, AnsiLook::kColour, "\x03", 130},
        PauseCase{
            "NoColorAnyKey", {{"NO_COLOR", ""}, {"TERM", "xterm"}}, AnsiLook::kMonochrome, "x", 0},
        PauseCase{"DumbAnyKey", {{"TERM", "dumb"}}, AnsiLook::kPlain, "\r", 0},
        PauseCase{"DumbCtrlC", {{"TERM", "dumb"}}, AnsiLook::kPlain, "\x03", 130}),
    [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST(ViewProgramPauseSignal, TerminatingSignalAtThePauseRestoresTheTerminal) {
  TempDir folder;
  std::string bulletin = folder.Write("PAUSE.BBS", "@PAUSE@\r\nafter\r\n");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TerminalRun run;
    run.argv = {kViewer, bulletin};
    run.env = kColourTerminal;
    run.keyboard = true;
    run.signal = sig;
    TerminalResult result = RunOnTerminal(run);
    EXPECT_TRUE(result.went_raw) << sig;
    EXPECT_EQ(result.signal, sig);
    EXPECT_TRUE(result.echo) << sig;
    EXPECT_TRUE(result.line_mode) << sig;
    // Nothing after the prompt: the signal ends the viewer where it was.
    EXPECT_EQ(result.out, AnsiPausePrompt()) << sig;
  }
}

// --- Names without regard to case.

TEST(ViewProgramLookup, FindsBulletinWithoutRegardToCase) {
  TempDir folder;
  std::string bulletin = folder.Write("c/BBS/DISP/NEWFILES.BBS", SampleBulletin());
  std::string lower = folder.path() + "/c/bbs/disp/newfiles.bbs";

  ViewRun run = RunView({kViewer, lower}, 60, kColourTerminal);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, RenderAnsi(ReadBulletin(SampleBulletin()), false, AnsiLook::kPlain));

  // The page is named after the file as it is on the disk.
  ViewRun html = RunView({kViewer, "--html", lower});
  ASSERT_EQ(html.exit_code, 0) << html.err;
  EXPECT_NE(html.out.find("<title>NEWFILES.BBS</title>"), std::string::npos);

  // The output may not be the bulletin, by whatever name.
  ViewRun onto_itself = RunView(
      {kViewer, "--html", "--output", bulletin, folder.path() + "/c/Bbs/Disp/NewFiles.Bbs"});
  EXPECT_EQ(onto_itself.exit_code, 2);
  EXPECT_EQ(ReadFileBytes(bulletin), SampleBulletin());

  std::string missing = folder.path() + "/c/bbs/disp/newfiles.rip";
  ViewRun none = RunView({kViewer, missing});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "freshet-view: cannot read '" + missing + "': No such file or directory\n");
}

// --- The output file.

// The page takes the old one's place with its permission bits, but never a
// set-user-id or set-group-id bit: a page made by root must not become a
// program that runs as its owner.
TEST_F(ViewProgram, ReplacedOutputKeepsModeButNoSetIdBits) {
  std::string page = folder_.Write("page.html", "old");
  for (mode_t mode : {0640, 04755, 06755}) {
    ASSERT_EQ(chmod(page.c_str(), mode), 0);
    // The old file has the set-user-id bit it was given.
    ASSERT_EQ(FileMode(page)[0], mode == 0640 ? '0' : mode == 04755 ? '4' : '6');
    ViewRun run = RunView({kViewer, "--html", "--output", page, bulletin_});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(FileMode(page), mode == 0640 ? "0640" : "0755") << std::oct << mode;
    EXPECT_NE(ReadFileBytes(page).find("<title>NEWFILES.BBS</title>"), std::string::npos);
  }
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"NEWFILES.BBS", "page.html"}));
}

// A FIFO is written into; one that no process reads fails at once rather
// than waiting for a reader for ever.
// (Run by root, the viewer writes into no FIFO: the test runs it as an
// ordinary account then.)
TEST_F(ViewProgram, FifoOutputWithoutReaderFailsAtOnce) {
  std::string fifo = File("page.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ViewRun run = RunView({kViewer, "--html", "--output", fifo, bulletin_}, /*timeout_seconds=*/20,
                        {}, "", kOrdinaryUser);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "freshet-view: cannot write '" + fifo + "': No such device or address\n");
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"NEWFILES.BBS", "page.fifo"}));
}

TEST_F(ViewProgram, FullDeviceIsAWriteFailure) {
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ViewRun to_file =
      RunView({kViewer, "--output", "/dev/full", bulletin_}, 60, {}, "", kOrdinaryUser);
  EXPECT_EQ(to_file.exit_code, 1);
  EXPECT_EQ(to_file.err, "freshet-view: cannot write '/dev/full': No space left on device\n");
  ViewRun to_stdout = RunView({kViewer, bulletin_}, 60, kColourTerminal, "/dev/full");
  EXPECT_EQ(to_stdout.exit_code, 1);
  EXPECT_EQ(to_stdout.err,
            "freshet-view: cannot write to standard output: No space left on device\n");
}

// A pipe that no one reads any more ends the viewer as it ends any program
// that writes into one: by SIGPIPE, without a word on standard error.
TEST_F(ViewProgram, ClosedPipeEndsTheViewerBySigpipe) {
  for (const std::vector<std::string>& argv : {std::vector<std::string>{kViewer, bulletin_},
                                               {kViewer, "--html", bulletin_},
                                               {kViewer, "--help"}}) {
    ViewRun run = RunView(argv, 60, kColourTerminal, "closed-pipe");
    EXPECT_EQ(run.signal, SIGPIPE) << argv.back();
    EXPECT_EQ(run.err, "") << argv.back();
  }
}

// --- Run by root: no one's deputy.
//
// A board's owner plants links where root's freshet-view will look: the
// output file a link to a file only root may read and write, or to a block
// device; the bulletin a link to root's secret. The viewer run by root
// follows none of them, writes into no device, and replaces no file of the
// owner's. (Needs root, to be root's viewer and to own files by another
// user id; a loop device shows what a write onto a block device would do.)

constexpr uid_t kBoardOwner = 46375;
const char kSecret[] = "ROOT ONLY SECRET\r\n";

class RootViewer : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_EQ(chmod(board_.path().c_str(), 0755), 0);
    disp_ = board_.MakeDir("disp");
    ASSERT_EQ(chown(disp_.c_str(), kBoardOwner, kBoardOwner), 0);
    bulletin_ = board_.Write("disp/NEWFILES.BBS", SampleBulletin());
    ASSERT_EQ(chown(bulletin_.c_str(), kBoardOwner, kBoardOwner), 0);
    ASSERT_EQ(chmod(secrets_.path().c_str(), 0755), 0);
    secret_ = secrets_.Write("secret", kSecret);
    ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
    ASSERT_EQ(stat(secret_.c_str(), &secret_before_), 0);
  }
  // A link of the board owner's in its folder.
  std::string Plant(const std::string& name, const std::string& target) {
    const std::string link = disp_ + "/" + name;
    EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(lchown(link.c_str(), kBoardOwner, kBoardOwner), 0);
    return link;
  }
  void ExpectSecretUntouched() {
    EXPECT_EQ(ReadFileBytes(secret_), kSecret);
    struct stat now {};
    ASSERT_EQ(stat(secret_.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, secret_before_.st_ino) << "the secret was replaced";
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(board_.path())) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      EXPECT_EQ(ReadFileBytes(entry.path()).find("ROOT ONLY"), std::string::npos) << entry.path();
    }
  }
  TempDir board_;
  TempDir secrets_;
  std::string disp_;
  std::string bulletin_;
  std::string secret_;
  struct stat secret_before_ {};
};

const char kUntrusted[] =
    "A symlink on the way belongs to another account, and a run as root follows none of those";

TEST_F(RootViewer, AnOutputLinkToARootOnlyFileIsNotFollowed) {
  const std::string out = Plant("out.html", secret_);
  ViewRun run = RunView({kViewer, "--html", "--output", out, bulletin_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "freshet-view: cannot write '" + out + "': " + kUntrusted + "\n");
  EXPECT_TRUE(std::filesystem::is_symlink(out));
  ExpectSecretUntouched();
}

TEST_F(RootViewer, NoOutputGoesOntoABlockDevice) {
  // A block device with a file behind it, so that a write would show.
  const std::string image = secrets_.Write("disk.img", std::string(1 << 16, '\0'));
  std::string device;
  const std::string attach = "losetup -f --show '" + image + "' 2>/dev/null";
  if (FILE* pipe = popen(attach.c_str(), "r")) {
    char line[256] = {};
    if (fgets(line, sizeof line, pipe) != nullptr) device = line;
    pclose(pipe);
  }
  while (!device.empty() && device.back() == '\n') device.pop_back();
  struct stat st {};
  if (device.empty() || stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
    GTEST_SKIP() << "no loop device could be attached (losetup)";
  }
  const std::string node = secrets_.path() + "/blk";
  const int made = mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev);
  const std::string link = Plant("out.html", node);
  std::vector<ViewRun> runs;
  if (made == 0) {
    runs.push_back(RunView({kViewer, "--html", "--output", link, bulletin_}));
    runs.push_back(RunView({kViewer, "--html", "--output", node, bulletin_}));
  }
  runs.push_back(RunView({kViewer, "--html", "--output", device, bulletin_}));
  EXPECT_EQ(std::system(("losetup -d '" + device + "'").c_str()), 0) << "the loop device stays";
  ASSERT_EQ(made, 0);
  EXPECT_EQ(runs[0].err, "freshet-view: cannot write '" + link + "': " + kUntrusted + "\n");
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].exit_code, 1) << i;
  EXPECT_EQ(runs[1].err, "freshet-view: cannot write '" + node +
                             "': it is not a regular file, and freshet-view run by root writes "
                             "only into one of its own (leave out --output to write to standard "
                             "output)\n");
  EXPECT_TRUE(ReadFileBytes(image) == std::string(1 << 16, '\0'))
      << "HTML was written onto the device";
}

TEST_F(RootViewer, ABulletinLinkToASecretIsNotRead) {
  std::filesystem::remove(bulletin_);
  const std::string planted = Plant("NEWFILES.BBS", secret_);
  const std::string out = board_.path() + "/view.txt";
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{}, std::vector<std::string>{"--output", out}}) {
    std::vector<std::string> argv = {kViewer, "--color=never"};
    argv.insert(argv.end(), output.begin(), output.end());
    // Named as given, and in another case (looked up without regard to it).
    for (const std::string& name : {planted, disp_ + "/newfiles.bbs"}) {
      std::vector<std::string> with = argv;
      with.push_back(name);
      ViewRun run = RunView(with);
      EXPECT_EQ(run.exit_code, 1) << name;
      EXPECT_EQ(run.out.find("ROOT ONLY"), std::string::npos);
      EXPECT_EQ(run.err.rfind("freshet-view: cannot read '", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(kUntrusted), std::string::npos) << run.err;
    }
  }
  ExpectSecretUntouched();
}

// What root replaced would be the owner's: a file of another account's is
// left as it is, and the line says what to do.
TEST_F(RootViewer, ReplacesNoFileOfAnotherAccount) {
  const std::string out = board_.Write("disp/view.txt", "the owner's own\n");
  ASSERT_EQ(chown(out.c_str(), kBoardOwner, kBoardOwner), 0);
  ViewRun run = RunView({kViewer, "--output", out, bulletin_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "freshet-view: cannot write '" + out + "': it belongs to user id " +
                         std::to_string(kBoardOwner) +
                         ", and freshet-view run by root replaces only root's own files (run it "
                         "as that account, or remove the file first)\n");
  EXPECT_EQ(ReadFileBytes(out), "the owner's own\n");
  // Root's own file, and a new one, are written as ever; so is standard
  // output.
  const std::string mine = board_.Write("mine.txt", "old\n");
  EXPECT_EQ(RunView({kViewer, "--output", mine, bulletin_}).exit_code, 0);
  EXPECT_NE(ReadFileBytes(mine), "old\n");
  EXPECT_EQ(RunView({kViewer, "--output", board_.path() + "/new.txt", bulletin_}).exit_code, 0);
  EXPECT_EQ(RunView({kViewer, bulletin_}).exit_code, 0);
}

}  // namespace
}  // namespace freshet
