// What the real binary tells the sysop on standard error: one line for every
// report, saying what failed, the DOS name, the host path and the reason; a
// warning when uploads are left out; nothing after a clean run; a summary
// on request; a refused option before anything is read. The screen stays as
// it is.
#include "run/standard_error.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/printable.h"
#include "run/messages.h"
#include "run/run_sequence.h"
#include "testing/fault_host.h"
#include "testing/process.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

// The arguments as DOS sees them: joined with blanks.
std::string JoinedArgs(const std::vector<std::string>& args) {
  std::string line;
  // The blank goes in front of a word only when something already stands before it, so
  // {"/CFG=A.CFG", "/Q"} gives "/CFG=A.CFG /Q" with no blank at either end.
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// "<root>" in a text stands for the board's folder.
std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at = text.find("<root>"); at != std::string::npos; at = text.find("<root>", at)) {
    text.replace(at, 6, root);
    // The search goes on behind the inserted folder, so the inserted text is not searched again; a
    // folder whose own name held "<root>" would otherwise be replaced without end.
    at += root.size();
  }
  return text;
}

// One way for a run to fail, with all that the sysop sees of it. The two ReportLineTest tests
// share these cases: one runs the program as it is, the other adds --check, so a new case has to
// fail in both with the same failure line.
struct ReportCase {
  const char* name;
  std::vector<std::string> config;  // none: no FRESHET.CFG
  // Runs after the database and the configuration are written, so it can delete, replace or add to
  // them. It may be nullptr when the configuration or the arguments alone make the run fail.
  std::function<void(TestBoard&)> setup;
  // Words of the DOS command line only. They are also joined into one text for a run inside the
  // test process, where an option such as --quiet would not be taken out first.
  std::vector<std::string> args;
  int row;                // a row of the screen that shows the report
  // Part of the row is enough: the text is searched for within the row, so neither the frame nor
  // the blanks around it belong here. It is written in code page 437 and converted before the
  // search.
  std::string row_holds;  // what that row holds
  // Compared as a whole, warnings included and in order, with "<root>" standing for the board's
  // folder. Every line must end in a line end, because the check's test splits the text at them.
  std::string error;      // standard error, exactly
};

// Built on the first call and kept from then on; later calls hand back the same table.
const std::vector<ReportCase>& ReportCases() {
  static const std::vector<ReportCase> cases = {
      {"AllfilesMissing",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) { unlink(b.HostPath("WILDCAT/ALLFILES.DAT").c_str()); },
       {},
       22,
       "ECode error: 258, Element: 1",
       "freshet: cannot open ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT "
       "(<root>/c/WILDCAT/ALLFILES.DAT): No such file or directory\n"},
      {"ConfigurationFileNotFound",
       {},
       nullptr,
       {},
       20,
       "FRESHET.CFG -- not found.  See documentation.",
       "freshet: cannot find configuration file: FRESHET.CFG: looked in the current directory "
       "C:\\WILDCAT (<root>/c/WILDCAT); FRESHET_PATH is not set\n"},
      {"ConfigurationFileNotFoundAlongThePath",
       {},
       [](TestBoard& b) {
         // One path draws all three wordings: C:\UTIL is made and is listed plainly, C:\NONE is
         // mapped but gets "not there", and Q: has no folder in the map and gets "invalid drive".
         // Leaving out this MakeDir would turn the first into "not there" too.
         b.MakeDir("c/UTIL");
         b.host.env["FRESHET_PATH"] = "C:\\UTIL;C:\\NONE;Q:\\BIN";
       },
       {"/CFG=NIGHTLY.CFG"},
       20,
       "NIGHTLY.CFG -- not found.  See documentation.",
       "freshet: cannot find configuration file: NIGHTLY.CFG: looked in the current directory "
       "C:\\WILDCAT (<root>/c/WILDCAT) and along FRESHET_PATH: C:\\UTIL (<root>/c/UTIL), "
       "C:\\NONE (<root>/c/NONE, not there), Q:\\BIN (invalid drive)\n"},
      // A full name is looked for where it leads, and nowhere else.
      {"ConfigurationFileNotFoundByItsFullName",
       {},
       nullptr,
       {"/CFG=C:\\BBS\\NIGHTLY.CFG"},
       20,
       "C:\\BBS\\NIGHTLY.CFG -- not found.  See documentation.",
       "freshet: cannot find configuration file: C:\\BBS\\NIGHTLY.CFG: looked for it as "
       "<root>/c/BBS/NIGHTLY.CFG, which is not there\n"},
      {"DaysOldOutOfRange",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=365"},
       nullptr,
       {},
       20,
       "Configuration file: FRESHET.CFG bad format. See documentation.",
       "freshet: configuration file: C:\\WILDCAT\\FRESHET.CFG (<root>/c/WILDCAT/FRESHET.CFG): "
       "line 2: DAYSOLD=365: not between 1 and 180\n"},
      {"NoUsableOutfileLine",
       {"OUTFILE=NEW.TXT", "DAYSOLD=14"},
       nullptr,
       {},
       20,
       "Configuration file: FRESHET.CFG bad format. See documentation.",
       "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG "
       "(<root>/c/WILDCAT/FRESHET.CFG): line 1: \"OUTFILE=NEW.TXT\" is skipped: the bulletin's "
       "name needs a full path (a drive letter, a colon and a backslash, as "
       "C:\\BBS\\NEWFILES.BBS)\n"
       "freshet: configuration file: C:\\WILDCAT\\FRESHET.CFG (<root>/c/WILDCAT/FRESHET.CFG): "
       "no OUTFILE= line with a full path (a drive letter, a colon and a backslash)\n"},
      {"ExcludeListInError",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "EXCLUDE=1000-1010", "DAYSOLD=14"},
       nullptr,
       {},
       20,
       "Configuration file: FRESHET.CFG bad format. See documentation.",
       "freshet: configuration file: C:\\WILDCAT\\FRESHET.CFG (<root>/c/WILDCAT/FRESHET.CFG): "
       "line 2: EXCLUDE=1000-1010: a number before a \",\" or a \"-\" has at most 3 digits (only "
       "the last number of the list may be longer)\n"},
      {"DriveMapEntryWithoutEquals",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) { b.host.env["FRESHET_DRIVES"] += ";D:/srv/cdrom"; },
       {},
       20,
       "FRESHET_DRIVES: no '=' in \"D:/srv/cdrom\"",
       "freshet: FRESHET_DRIVES: entry 2 \"D:/srv/cdrom\": no '=' between the letter and the "
       "folder\n"},
      {"MakewildMissing",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) { unlink(b.HostPath("WILDCAT/MAKEWILD.DAT").c_str()); },
       {},
       20,
       "Unable to locate MAKEWILD.DAT in the DOS path.",
       "freshet: cannot find MAKEWILD.DAT: looked in the current directory C:\\WILDCAT "
       "(<root>/c/WILDCAT); FRESHET_PATH is not set\n"},
      {"MakewildOfAnotherVersion",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) {
         // The version is kept as text in MAKEWILD.DAT, and both the screen and standard error
         // quote it as it stands there, "2.10", not as a number.
         MakewildSpec makewild;
         makewild.version_text = "2.10";
         b.WriteMakewild(makewild);
       },
       {},
       20,
       "Unsupported MAKEWILD version: 2.10",
       "freshet: MAKEWILD.DAT: C:\\WILDCAT\\MAKEWILD.DAT (<root>/c/WILDCAT/MAKEWILD.DAT): "
       "version \"2.10\" is neither 3 nor 4\n"},
      {"RecordLengthTooShort",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) {
         // 100 lies below the smallest length accepted, 164. The screen tells only in which pass
         // the file failed; standard error gives the length found and both limits.
         AllfilesSpec spec;
         spec.record_length = 100;
         b.WriteAllfiles(spec);
       },
       {},
       20,
       "ERROR -- first pass: ALLFILES.DAT",
       "freshet: ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT (<root>/c/WILDCAT/ALLFILES.DAT): "
       "record length 100 is not between 164 and 32767\n"},
      {"BulletinFolderMissing",
       {"OUTFILE=C:\\BBS\\NONE\\NEW.TXT", "DAYSOLD=14"},
       nullptr,
       {},
       20,
       "Error writing output file - check FRESHET.CFG",
       "freshet: cannot find bulletin: C:\\BBS\\NONE\\NEW.TXT (<root>/c/BBS/NONE): No such file "
       "or directory\n"},
      {"BulletinIsAFolder",
       {"OUTFILE=C:\\BBS\\DISP", "DAYSOLD=14"},
       nullptr,
       {},
       20,
       "Error writing output file - check FRESHET.CFG",
       "freshet: cannot create bulletin: C:\\BBS\\DISP (<root>/c/BBS/DISP): Is a directory\n"},
      // A drive letter that FRESHET_DRIVES does not map is named, with the
      // map.
      {"AllfilesOnAnUnmappedDrive",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) {
         // This replaces the MAKEWILD.DAT the board came with. Its database folder now lies on D:,
         // while the map holds only C=<root>/c, so there is no host path to show and the line
         // gives the map in its place.
         MakewildSpec makewild;
         makewild.board_name = "Test Board";
         makewild.database_dir = "D:\\WILDCAT\\";
         b.WriteMakewild(makewild);
       },
       {},
       22,
       "ECode error: 271, Element: 1",
       "freshet: cannot open ALLFILES.DAT: D:\\WILDCAT\\ALLFILES.DAT: drive D: is not mapped "
       "(FRESHET_DRIVES=C=<root>/c)\n"},
      {"BulletinOnAnUnmappedDrive",
       {"OUTFILE=D:\\BBS\\NEW.TXT", "DAYSOLD=14"},
       nullptr,
       {},
       20,
       "Error writing output file - check FRESHET.CFG",
       "freshet: cannot find bulletin: D:\\BBS\\NEW.TXT: drive D: is not mapped "
       "(FRESHET_DRIVES=C=<root>/c)\n"},
      {"HeapThatCannotBeUsed",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) { b.host.env["FRESHET_HEAP"] = "1000"; },
       {},
       22,
       "Unable to use Setmem",
       "freshet: FRESHET_HEAP: 1000 is too small for the record store; give a number of bytes "
       "from 65825 to 626664 (600000 when it is not set)\n"},
      {"HeapAboveTheLargestUseful",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       [](TestBoard& b) { b.host.env["FRESHET_HEAP"] = "700000"; },
       {},
       22,
       "ECode error: 7, Element: 14755",
       "freshet: FRESHET_HEAP: 700000 is more than the record store can use; give a number of "
       "bytes from 65825 to 626664 (600000 when it is not set)\n"},
      {"ConfigurationNameRefused",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       nullptr,
       {"/CFG=X.EXE"},
       10,
       "X.EXE - not a valid configuration file.",
       "freshet: configuration file: X.EXE: no configuration file has this extension\n"},
  };
  return cases;
}

// Holds nothing but the case. Each test makes a board of its own, so what setup deletes or
// overwrites does not reach the next test.
class ReportLineTest : public ::testing::TestWithParam<ReportCase> {};

// The order matters: database, then configuration, then setup, which may undo either. The real
// binary then runs once as a process, and its exit status, its exact standard error and one row of
// its screen are compared with the case. Last comes a run inside the test process on the same
// board, whose screen must be the same byte for byte.
TEST_P(ReportLineTest, SaysWhatFailedWhereAndWhy) {
  const ReportCase& c = GetParam();
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  if (!c.config.empty()) board.WriteConfig(c.config);
  if (c.setup) c.setup(board);
  ProcessOutcome run = RunProcess(board.RealProcess(c.args));
  // A process ended by a signal has no exit status worth comparing, so the test stops here and
  // names the signal instead.
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, WithRoot(c.error, board.root()));
  // The binary prints its screen as UTF-8, so the case's code page 437 text is converted before it
  // is looked for. Plain ASCII passes through as it is; a frame character would not match without
  // this.
  EXPECT_NE(DumpRow(run.out, c.row).find(Cp437ToUtf8(c.row_holds)), std::string::npos)
      << "row " << c.row << ": " << DumpRow(run.out, c.row);
  // The screen is the same as the run in this process shows, which the
  // screen's own tests pin row by row.
  board.Run(JoinedArgs(c.args));
  EXPECT_EQ(run.out, board.host.output);
}

// The same failure found by a check: the same line on standard error (the
// warnings go to the check's report instead), exit status 1, and nothing
// written, no screen printed.
TEST_P(ReportLineTest, ACheckFindsTheSameFailureAndWritesNothing) {
  // Set up exactly as in the test above, so that the only difference between the two runs is the
  // --check at the end of the arguments.
  const ReportCase& c = GetParam();
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  if (!c.config.empty()) board.WriteConfig(c.config);
  if (c.setup) c.setup(board);
  // Taken after setup, since setup may change the board as well. Comparing with an empty list
  // instead would tie the test to what the cases happen to leave in the folder.
  const std::vector<std::string> before = board.List("c/BBS/DISP");
  std::vector<std::string> args = c.args;
  args.push_back("--check");
  ProcessOutcome run = RunProcess(board.RealProcess(args));
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1);
  std::string failure;
  const std::string all = WithRoot(c.error, board.root());
  // Goes through the expected text line by line and keeps those that are not warnings. In
  // NoUsableOutfileLine the first line, about the skipped OUTFILE=, drops out and the second, the
  // failure, stays. Each pass needs a line end to find: without one, npos + 1 wraps to 0 and the
  // loop would start over at the beginning.
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at) + 1;
    std::string line = all.substr(at, end - at);
    // With 0 as its start, rfind can match at the very beginning only, so this asks whether the
    // line starts with the words, and does not search the rest of it.
    if (line.rfind("freshet: warning: ", 0) != 0) failure += line;
    at = end;
  }
  EXPECT_EQ(run.err, failure);
  const std::string last = "The run would fail (standard error says why); nothing was written.\n";
  // Must come before the comparison below: if the output were shorter than the expected ending,
  // the subtraction of the two sizes would wrap round and substr would throw.
  ASSERT_GE(run.out.size(), last.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
  EXPECT_EQ(board.List("c/BBS/DISP"), before);
}

// All cases run through both tests of ReportLineTest, so one new entry in the table gives two
// tests.
INSTANTIATE_TEST_SUITE_P(Reports, ReportLineTest, ::testing::ValuesIn(ReportCases()),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                           // GoogleTest makes this part of the test's name, so a case's name has
                           // to be unique and may hold letters, digits and underscores but no
                           // blanks.
                           return std::string(info.param.name);
                         });

// --- A check writes nothing and says what a run would write.

TEST(Check, SaysWhatWouldBeWrittenAndWritesNothing) {
  // The check runs first, on a folder with one old bulletin; only then does a real run write the
  // bulletins. Their true sizes go into the text expected from the check, so its forecast is held
  // to the exact byte count of what a run produces.
  TestBoard board;
  // OLD.ZIP is far older than 14 days and still counts among the "4 uploads listed": the
  // configuration says DAYOLD=14, which is ignored, so no age limit applies.
  board.WriteAllfiles({NewUpload("A.ZIP"), NewUpload("B.ZIP"), NewUpload("OLD.ZIP", 40000),
                       NewUpload("C.ZIP", kTestToday, "Third")});
  // Three kinds of bulletin at once, a .BBS with /CLS, a .RIP and a .TXT, so the forecast of the
  // size has to be right for each. The misspelt last line brings both warnings: one for the line
  // itself, one for the DAYSOLD= that is therefore not given.
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP",
                     "OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYOLD=14"});
  // Without this header file the .RIP bulletin would draw a warning of its own, and the last line
  // would no longer speak of 2 warnings.
  board.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
  // An existing bulletin makes the forecast "replaced" for NEW.TXT; the other two names are not
  // there yet and get "created".
  board.Write("c/BBS/DISP/NEW.TXT", "the old bulletin");
  ProcessOutcome check = RunProcess(board.RealProcess({"--check"}));
  ASSERT_TRUE(check.exited);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  // Nothing written: the old bulletin as it was, no new one, no temporary
  // file.
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{"NEW.TXT"});
  // The name alone in the listing above would not show whether the bulletin had been written anew,
  // so its content is compared too.
  EXPECT_EQ(board.Read("c/BBS/DISP/NEW.TXT"), "the old bulletin");
  // The sizes are those of the real run's bulletins.
  ProcessOutcome real = RunProcess(board.RealProcess());
  ASSERT_EQ(real.status, 0) << real.err;
  // Builds the line for one bulletin. It reads that bulletin's size from the board, so it can be
  // called only after the real run has written it.
  auto line = [&](const std::string& name, const char* fate) {
    const std::string bytes = WithThousands(static_cast<int64_t>(board.Bulletin(name).size()));
    return "C:\\BBS\\DISP\\" + name + " (" + board.HostPath("BBS/DISP/" + name) + "): would be " +
           fate + ", " + bytes + " bytes, 4 uploads listed\n";
  };
  // The bulletins come first, in the order of their OUTFILE= lines, then the warnings, then the
  // verdict. The warnings lack the "freshet: " they carry on standard error, because here they
  // belong to a report on standard output.
  EXPECT_EQ(check.out,
            line("NEW.BBS", "created") + line("NEW.RIP", "created") + line("NEW.TXT", "replaced") +
                "warning: configuration file C:\\WILDCAT\\FRESHET.CFG (" +
                board.HostPath("WILDCAT/FRESHET.CFG") +
                "): line 4: \"DAYOLD=14\" is ignored: it looks like DAYSOLD= but is spelt DAYOLD\n"
                "warning: configuration file C:\\WILDCAT\\FRESHET.CFG (" +
                board.HostPath("WILDCAT/FRESHET.CFG") +
                "): no DAYSOLD= line, so every upload in the file database is listed (DAYSOLD=14 "
                "lists the last 14 days)\n"
                "The run would succeed, with 2 warnings above; nothing was written.\n");
}

// The last line of a check says whether there is anything to read above it.
TEST(Check, EndsWithWhetherItFoundAnything) {
  struct Case {
    const char* name;
    std::vector<std::string> config;
    // Only the end of standard output is compared, so a case need not repeat the bulletin lines
    // and warnings that come before it.
    std::string last;
  };
  // Small differences pick the verdict: taking DAYSOLD= away from the first case leaves one
  // warning, worded in the singular, and sending the bulletin to a folder that is not there turns
  // the verdict into a failure. That failure's reason stands on standard error, not in the report.
  const Case cases[] = {
      {"clean",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       "The check found nothing wrong; nothing was written.\n"},
      {"one warning",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"},
       "The run would succeed, with 1 warning above; nothing was written.\n"},
      {"a failure",
       {"OUTFILE=C:\\BBS\\NONE\\NEW.TXT", "DAYSOLD=14"},
       "The run would fail (standard error says why); nothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.WriteAllfiles({NewUpload("A.ZIP")});
    board.WriteConfig(c.config);
    ProcessOutcome check = RunProcess(board.RealProcess({"--check"}));
    ASSERT_TRUE(check.exited);
    ASSERT_GE(check.out.size(), c.last.size()) << check.out;
    EXPECT_EQ(check.out.substr(check.out.size() - c.last.size()), c.last) << check.out;
  }
}

// --quiet leaves the screen out, nothing else.
TEST(Quiet, LeavesOutTheScreenOnly) {
  // The long form, the short form and a bundle of two short ones, -q and -v. The last shows that
  // quiet and verbose do not cancel each other: one is about the screen, the other about standard
  // error.
  for (const char* option : {"--quiet", "-q", "-qv"}) {
    SCOPED_TRACE(option);
    TestBoard board;
    board.WriteAllfiles({NewUpload("A.ZIP")});
    // DAYSOLD= is left out on purpose: the run then has a warning to give, which must still reach
    // standard error under --quiet.
    board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
    ProcessOutcome run = RunProcess(board.RealProcess({option}));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no DAYSOLD= line"), std::string::npos) << run.err;
    // Both sides are yes or no: the summary has to be there exactly when the option is "-qv".
    // Under "--quiet" and "-q" finding it would fail the test, just as not finding it would under
    // "-qv".
    EXPECT_EQ(run.err.find("freshet: read 1 records") != std::string::npos,
              std::string(option) == "-qv")
        << run.err;
    EXPECT_TRUE(board.Exists("c/BBS/DISP/NEW.TXT"));
    // A failure: its line and exit status, still no screen.
    board.Remove("c/WILDCAT/ALLFILES.DAT");
    // The same option again, now with ALLFILES.DAT gone. Since nothing is printed on standard
    // output, the exit status and the line on standard error are all that a caller learns of the
    // failure.
    ProcessOutcome failed = RunProcess(board.RealProcess({option}));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("freshet: cannot open ALLFILES.DAT: "), std::string::npos)
        << failed.err;
  }
}

// --- Configuration mistakes are said, and the bulletins stay as they are.

struct ConfigWarningCase {
  // A configuration with a slip in it that does not stop the run. The slips that end a run are
  // ReportCase entries.
  const char* name;
  std::vector<std::string> config;
  // In the order they are written: those tied to a line first, then the one about the file as a
  // whole. An empty list means that standard error must stay empty.
  std::vector<std::string> warnings;  // each after "configuration file ... (...): "
};

class ConfigWarningTest : public ::testing::TestWithParam<ConfigWarningCase> {};

// Each expected warning gets the same head, naming the configuration file by its DOS name and its
// host path, and the joined text must equal standard error as a whole. A warning too many fails
// the test just like one that is left out. Exit status and screen must still be those of a
// successful run.
TEST_P(ConfigWarningTest, SaysWhatWasIgnoredSkippedOrCut) {
  const ConfigWarningCase& c = GetParam();
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.WriteConfig(c.config);
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (const std::string& warning : c.warnings) {
    expected += "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG (" +
                board.HostPath("WILDCAT/FRESHET.CFG") + "): " + warning + "\n";
  }
  EXPECT_EQ(run.err, expected);
  // Looks for the last word only, since the row reads "Output file is complete." for one bulletin
  // and "Output files are complete." for several, such as the ten of EleventhOutfile.
  EXPECT_NE(DumpRow(run.out, 12).find("complete."), std::string::npos) << run.out;
}

// Follows the other warnings in each case whose configuration ends up without a DAYSOLD= line that
// counts, whether it is misspelt, spoilt by a blank or not there at all.
const char kNoDaysOld[] =
    "no DAYSOLD= line, so every upload in the file database is listed (DAYSOLD=14 lists the last "
    "14 days)";
// A good bulletin line, which lets the run succeed whatever is wrong with the lines after it. The
// byte-order mark case spoils this very line and therefore adds a second OUTFILE= for the run to
// write.
const char kFirst[] = "OUTFILE=C:\\BBS\\DISP\\NEW.TXT";

// Line numbers count from 1. A spoilt DAYSOLD= line draws two warnings, as DAYOLD=14 does: it is
// ignored, and the file then has no such setting. Where DAYSOLD=14 stands intact, the spoilt
// line's warning comes alone. Skipped, cut and ignored are different outcomes: a line cut at a
// blank still gives a bulletin, under the shorter name. The last case is the limit on the other
// side: remarks, empty lines and plain words draw no warning.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, ConfigWarningTest,
    ::testing::Values(
        ConfigWarningCase{"MisspeltKey",
                          {kFirst, "DAYOLD=14"},
                          {"line 2: \"DAYOLD=14\" is ignored: it looks like DAYSOLD= but is spelt "
                           "DAYOLD",
                           kNoDaysOld}},
        ConfigWarningCase{"BlanksAroundTheEquals",
                          {kFirst, "DAYSOLD = 14"},
                          {"line 2: \"DAYSOLD = 14\" is ignored: a blank stands between DAYSOLD "
                           "and \"=\"",
                           kNoDaysOld}},
        ConfigWarningCase{
            "NoEquals",
            {kFirst, "daysold 14"},
            {"line 2: \"daysold 14\" is ignored: it has no \"=\" after DAYSOLD", kNoDaysOld}},
        ConfigWarningCase{"BlankBeforeTheKey",
                          {kFirst, " OUTFILE=C:\\BBS\\DISP\\B.TXT", "DAYSOLD=14"},
                          {"line 2: \" OUTFILE=C:\\BBS\\DISP\\B.TXT\" is ignored: a blank "
                           "stands before OUTFILE="}},
        ConfigWarningCase{
            "ByteOrderMark",
            {std::string("\xEF\xBB\xBF") + kFirst, "OUTFILE=C:\\BBS\\DISP\\B.TXT", "DAYSOLD=14"},
            {"line 1: \"\\xEF\\xBB\\xBFOUTFILE=C:\\BBS\\DISP\\NEW.TXT\" is "
             "ignored: a UTF-8 byte-order mark stands before OUTFILE= (save the file "
             "without one)"}},
        ConfigWarningCase{"NoDaysOldLine", {kFirst}, {kNoDaysOld}},
        ConfigWarningCase{"OutfileWithoutADrive",
                          {kFirst, "OUTFILE=\\BBS\\DISP\\B.TXT", "DAYSOLD=14"},
                          {"line 2: \"OUTFILE=\\BBS\\DISP\\B.TXT\" is skipped: the bulletin's "
                           "name needs a full path (a drive letter, a colon and a backslash, as "
                           "C:\\BBS\\NEWFILES.BBS)"}},
        ConfigWarningCase{"BlankInsideTheName",
                          {"OUTFILE=C:\\BBS\\DISP\\NEW FILES.TXT /CLS", "DAYSOLD=14"},
                          {"line 1: \"OUTFILE=C:\\BBS\\DISP\\NEW FILES.TXT /CLS\" is cut at a "
                           "blank: the bulletin is C:\\BBS\\DISP\\NEW, and \"FILES.TXT\" is "
                           "taken as an option (a DOS name holds no blank)"}},
        ConfigWarningCase{"OptionThatIsNone",
                          {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT /PAUSE /CLEAR", "DAYSOLD=14"},
                          {"line 1: \"OUTFILE=C:\\BBS\\DISP\\NEW.TXT /PAUSE /CLEAR\" has "
                           "\"/CLEAR\", which is no option: only /CLS and /PAUSE are"}},
        ConfigWarningCase{
            "EleventhOutfile",
            {"OUTFILE=C:\\BBS\\DISP\\A1.TXT", "OUTFILE=C:\\BBS\\DISP\\A2.TXT",
             "OUTFILE=C:\\BBS\\DISP\\A3.TXT", "OUTFILE=C:\\BBS\\DISP\\A4.TXT",
             "OUTFILE=C:\\BBS\\DISP\\A5.TXT", "OUTFILE=C:\\BBS\\DISP\\A6.TXT",
             "OUTFILE=C:\\BBS\\DISP\\A7.TXT", "OUTFILE=C:\\BBS\\DISP\\A8.TXT",
             "OUTFILE=C:\\BBS\\DISP\\A9.TXT", "OUTFILE=C:\\BBS\\DISP\\A10.TXT",
             "OUTFILE=C:\\BBS\\DISP\\A11.TXT", "DAYSOLD=14"},
            {"line 11: \"OUTFILE=C:\\BBS\\DISP\\A11.TXT\" is skipped: only the first 10 "
             "OUTFILE= lines are written"}},
        ConfigWarningCase{"RemarksAndOtherTextAreNotWarnedOf",
                          {"; a remark", "# another", "REM and another", "rem small", "", "   ",
                           "Nightly bulletins of the board", kFirst, "DAYSOLD=14"},
                          {}}),
    [](const ::testing::TestParamInfo<ConfigWarningCase>& info) {
      return std::string(info.param.name);
    });

// A RIP bulletin without its header file is written all the same, and said.
TEST(Warnings, ARipBulletinWithoutItsHeader) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  // Of the two bulletins only the .RIP one wants a header. The exact comparison below therefore
  // also shows that NEW.TXT draws no warning.
  board.WriteConfig(
      {"OUTFILE=C:\\BBS\\DISP\\NEW.RIP", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  // The bulletin is named by both its names, and the folder that was searched by both of its own,
  // so the sysop can see where a FRESHET.RIP would have been found.
  EXPECT_EQ(run.err, "freshet: warning: C:\\BBS\\DISP\\NEW.RIP (" +
                         board.HostPath("BBS/DISP/NEW.RIP") +
                         ") has no RIP header: no FRESHET.RIP was found in the current directory "
                         "C:\\WILDCAT (" +
                         board.HostPath("WILDCAT") + ")\n");
  EXPECT_TRUE(board.Exists("c/BBS/DISP/NEW.RIP"));
  // With the header there, nothing to say.
  board.Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
  // The header now lies in the current directory, which is where the warning said it had looked; a
  // second run on the same board must have nothing to say.
  EXPECT_EQ(RunProcess(board.RealProcess()).err, "");
}

// Without FRESHET_DRIVES, drive C: is the host's root: a name that is not
// found says so.
TEST(Warnings, WithoutADriveMapANameNotFoundSaysWhatCIs) {
  TestBoard board;
  // No FRESHET.CFG is on this board, so the run fails with a map as well. Taking the map away only
  // adds the last part of the line, the one about drive C:.
  board.host.env.erase("FRESHET_DRIVES");
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  // Only the end of the line is looked for: its beginning holds the board's folder as a path on
  // drive C:, which differs with the place the board was made in.
  EXPECT_NE(run.err.find("; FRESHET_PATH is not set; FRESHET_DRIVES is not set, so drive C: is "
                         "the host's root folder /\n"),
            std::string::npos)
      << run.err;
}

// --- Every failure line says enough.

const char kDrivesUnset[] = "; FRESHET_DRIVES is not set, so drive C: is the host's root folder /";

// Without FRESHET_DRIVES drive C: is the host's root: every line of a name
// not found or a file not opened says so, and no other line does.
TEST(FailureLines, WithoutADriveMapSayWhatDriveCIs) {
  // One run without a map for each case, and a second one with a map that leads to the same place.
  // The first must give exactly this error, the second must not speak of an unset FRESHET_DRIVES.
  struct Case {
    const char* name;
    std::vector<std::string> config;
    std::string database_dir;  // in MAKEWILD.DAT
    // False takes MAKEWILD.DAT away again, so the run fails before any database folder could be
    // read from it; database_dir is empty in that case.
    bool makewild = true;
    std::string error;
  };
  // The in-memory board lies under /board, so without a map its folder is C:\BOARD\C\WILDCAT; a
  // database_dir with that path lets the run get past ALLFILES.DAT. The host path in brackets ends
  // at the first part that is not there: C:\BBS\DISP\NEW.TXT leads below /BBS, which does not
  // exist, so the line shows (/BBS) and not the full name. The last case fails over a value, not a
  // name, and so gets no remark about drive C:.
  const Case cases[] = {
      {"AllfilesWhereTheBoardSays",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       "C:\\WILDCAT\\",
       true,
       "freshet: cannot open ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT (/WILDCAT): No such file or "
       "directory" +
           std::string(kDrivesUnset) + "\n"},
      {"BulletinFolder",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       "C:\\BOARD\\C\\WILDCAT\\",
       true,
       "freshet: cannot find bulletin: C:\\BBS\\DISP\\NEW.TXT (/BBS): No such file or directory" +
           std::string(kDrivesUnset) + "\n"},
      {"Makewild",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       "",
       false,
       "freshet: cannot find MAKEWILD.DAT: looked in the current directory C:\\BOARD\\C\\WILDCAT "
       "(/board/c/WILDCAT); FRESHET_PATH is not set" +
           std::string(kDrivesUnset) + "\n"},
      {"UnmappedDrive",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"},
       "D:\\WILDCAT\\",
       true,
       "freshet: cannot open ALLFILES.DAT: D:\\WILDCAT\\ALLFILES.DAT: drive D: is not mapped" +
           std::string(kDrivesUnset) + "\n"},
      {"BadFormatIsNoSuchLine",
       {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=365"},
       "C:\\BOARD\\C\\WILDCAT\\",
       true,
       "freshet: configuration file: C:\\BOARD\\C\\WILDCAT\\FRESHET.CFG "
       "(/board/c/WILDCAT/FRESHET.CFG): line 2: DAYSOLD=365: not between 1 and 180\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board(TestBoard::Storage::kMemory);
    // The board comes with a map for drive C:, which has to be taken away before the run; without
    // this line the error would lack the part the test is about.
    board.host.env.erase("FRESHET_DRIVES");
    board.WriteConfig(c.config);
    MakewildSpec makewild;
    makewild.database_dir = c.database_dir;
    board.WriteMakewild(makewild);
    if (!c.makewild) board.Remove("c/WILDCAT/MAKEWILD.DAT");
    // Written into the board's own folder whatever database_dir says. A case that names another
    // folder therefore fails even though the board has an ALLFILES.DAT.
    board.WriteAllfiles({NewUpload("A.ZIP")});
    EXPECT_EQ(board.Run(), 1);
    EXPECT_EQ(board.host.errors, c.error);
    // With the map, the same failure's line is without it.
    board.host.errors.clear();
    // C: is the host's root with this map too, exactly as without one, so the run fails at the
    // same point for the same reason. What changes is only that the drive's meaning was given, and
    // the remark must go.
    board.host.env["FRESHET_DRIVES"] = "C=/";
    EXPECT_EQ(board.Run(), 1);
    EXPECT_EQ(board.host.errors.find("FRESHET_DRIVES is not set"), std::string::npos)
        << board.host.errors;
  }
}

// The real binary, as the sysop who forgot FRESHET_DRIVES sees it.
TEST(FailureLines, WithoutADriveMapTheBoardsOwnPathsSayWhatCIs) {
  TestBoard board;
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  // Only the program loses the map. The files written before stay where they are, and the working
  // directory still leads to them, so FRESHET.CFG and MAKEWILD.DAT are found; the first name that
  // leads astray is the database folder, C:\WILDCAT.
  board.host.env.erase("FRESHET_DRIVES");
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  // The end of standard error is enough here, since the failure is its last line. The expected
  // path rests on the host having no /WILDCAT folder at its root: with one there, the path shown
  // would go further.
  const std::string last =
      "freshet: cannot open ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT "
      "(/WILDCAT): No such file or directory" +
      std::string(kDrivesUnset) + "\n";
  ASSERT_GE(run.err.size(), last.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
}

// A root run that took the board's account: whose permission a failure was.
TEST(FailureLines, OfARunThatSwitchedAccountsSayWhomItRanAs) {
  // One failing run as root for each case; they differ in the account asked for and in the owner
  // of the board's folder, the two things that decide whom the run continues as.
  struct Case {
    const char* name;
    std::string user;    // --user
    uint32_t owner;      // of the board's folder
    const char* suffix;  // of the failure line
  };
  // With no name given the folder's owner counts: 5000 is bbs, so the line ends in "(running as
  // bbs)". A name given goes before the owner: root on a folder of 5000 stays root. The remark
  // appears only when the account changed, so both cases that stay root expect an empty suffix.
  const Case cases[] = {
      {"TheBoardsOwner", "", 5000, " (running as bbs)"},
      {"NamedByUser", "bbs", 0, " (running as bbs)"},
      {"RootOnItsOwnBoard", "root", 0, ""},
      {"RootToldToStayRoot", "root", 5000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board(TestBoard::Storage::kMemory);
    // Misspelt on purpose: the two warnings it draws stand beside the failure, which shows that
    // the remark about the account is added to the failure line alone.
    board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYOLD=14"});
    board.Remove("c/WILDCAT/ALLFILES.DAT");
    board.host.identity = {0, 0, 0, 0, false, true};
    // The accounts this host knows. The number 5000 has to agree with the owner used in the cases,
    // since the name in the remark is found through it.
    board.host.accounts = {{"bbs", 5000, 5000}, {"root", 0, 0}};
    // The folder around the board belongs to root and the board's drive folder to the case's
    // owner, so a run that took the owner from the wrong one of the two would show in
    // TheBoardsOwner.
    board.SetOwner(".", 0, 0);
    board.SetOwner("c", c.owner, c.owner);
    RunOptions options;
    options.user = c.user;
    // Called directly and not through the board's Run, because the account is passed in the
    // options.
    EXPECT_EQ(RunFreshet(board.host, "", options), 1);
    const std::string named =
        "configuration file C:\\WILDCAT\\FRESHET.CFG "
        "(/board/c/WILDCAT/FRESHET.CFG): ";
    // The warnings are the sysop's to mend whoever runs; the failure says
    // whose permission it was.
    EXPECT_EQ(board.host.errors,
              "freshet: warning: " + named +
                  "line 2: \"DAYOLD=14\" is ignored: it looks like DAYSOLD= but is spelt DAYOLD\n"
                  "freshet: warning: " +
                  named +
                  "no DAYSOLD= line, so every upload in the file database is listed (DAYSOLD=14 "
                  "lists the last 14 days)\n"
                  "freshet: cannot open ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT "
                  "(/board/c/WILDCAT/ALLFILES.DAT): No such file or directory" +
                  c.suffix + "\n");
  }
}

// A run that fails part-way: the summary names what it left as it was.
TEST(FailureLines, TheSummaryNamesTheBulletinsLeftAsTheyWere) {
  // The part of the summary that says which bulletins a run wrote and which it did not reach. The
  // rest of the summary, counts and time, is cut away before the comparison.
  struct Case {
    const char* name;
    std::vector<std::string> config;
    std::function<void(TestBoard&)> setup;
    bool web;           // a web page that cannot be written
    std::string wrote;  // the summary from "wrote " to the time taken
  };
  // Three good bulletins, shared by the cases whose failure comes from somewhere else than the
  // bulletins' names.
  const std::vector<std::string> three = {"OUTFILE=C:\\BBS\\DISP\\A.TXT",
                                          "OUTFILE=C:\\BBS\\DISP\\B.TXT",
                                          "OUTFILE=C:\\BBS\\DISP\\C.TXT", "DAYSOLD=14"};
  // Bulletins are written in the order of the file and the run stops at the first that fails: in
  // TheSecondFails C.TXT is left as it was although its folder is there. Written ones are given
  // with their host path, those left only by DOS name. One left over reads "left as it was",
  // several read "left as they were". The web page comes after the bulletins, so its failure
  // leaves all three written.
  const Case cases[] = {
      {"Clean", three, nullptr, false,
       "wrote C:\\BBS\\DISP\\A.TXT (/board/c/BBS/DISP/A.TXT), C:\\BBS\\DISP\\B.TXT "
       "(/board/c/BBS/DISP/B.TXT), C:\\BBS\\DISP\\C.TXT (/board/c/BBS/DISP/C.TXT); "},
      {"TheSecondFails",
       {"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\NONE\\B.TXT",
        "OUTFILE=C:\\BBS\\DISP\\C.TXT", "DAYSOLD=14"},
       nullptr,
       false,
       "wrote C:\\BBS\\DISP\\A.TXT (/board/c/BBS/DISP/A.TXT); left as they were: "
       "C:\\BBS\\NONE\\B.TXT, C:\\BBS\\DISP\\C.TXT; "},
      {"TheLastFails",
       {"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\DISP\\B.TXT",
        "OUTFILE=C:\\BBS\\NONE\\C.TXT", "DAYSOLD=14"},
       nullptr,
       false,
       "wrote C:\\BBS\\DISP\\A.TXT (/board/c/BBS/DISP/A.TXT), C:\\BBS\\DISP\\B.TXT "
       "(/board/c/BBS/DISP/B.TXT); left as it was: C:\\BBS\\NONE\\C.TXT; "},
      {"TheScanFails", three,
       [](TestBoard& b) {
         // A record length below the smallest accepted one makes the scan of the database fail. By
         // then the configuration has been read, so the summary can already name all three
         // bulletins, none of them written.
         AllfilesSpec spec;
         spec.record_length = 100;
         b.WriteAllfiles(spec);
       },
       false,
       "wrote nothing; left as they were: C:\\BBS\\DISP\\A.TXT, C:\\BBS\\DISP\\B.TXT, "
       "C:\\BBS\\DISP\\C.TXT; "},
      // Before the configuration is read, no bulletin is known.
      {"TheConfigurationIsRefused",
       {"OUTFILE=C:\\BBS\\DISP\\A.TXT", "DAYSOLD=365"},
       nullptr,
       false,
       "wrote nothing; "},
      {"TheWebPageFails", three, nullptr, true,
       "wrote C:\\BBS\\DISP\\A.TXT (/board/c/BBS/DISP/A.TXT), C:\\BBS\\DISP\\B.TXT "
       "(/board/c/BBS/DISP/B.TXT), C:\\BBS\\DISP\\C.TXT (/board/c/BBS/DISP/C.TXT); left as it "
       "was: /board/none/new.html; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board(TestBoard::Storage::kMemory);
    board.WriteAllfiles({NewUpload("A.ZIP")});
    board.WriteConfig(c.config);
    if (c.setup) c.setup(board);
    RunOptions options;
    options.verbose = true;
    // The folder /board/none does not exist, so the page cannot be written there.
    if (c.web) options.html = "/board/none/new.html";
    // The status is not looked at: the first case succeeds and the others fail, and the summary
    // must be there either way.
    RunFreshet(board.host, "", options);
    const std::string& errors = board.host.errors;
    // Searched from the end, since the summary is the last thing written and lines about a failure
    // may stand before it.
    const size_t summary = errors.rfind("freshet: read ");
    ASSERT_NE(summary, std::string::npos) << errors;
    const size_t wrote = errors.find("; wrote ", summary);
    ASSERT_NE(wrote, std::string::npos) << errors;
    const size_t seconds = errors.rfind(" s\n");
    ASSERT_NE(seconds, std::string::npos) << errors;
    // Skips the "; " in front of "wrote" and stops before " s", so "; wrote nothing; 0.01 s"
    // becomes "wrote nothing; 0.01".
    const std::string text = errors.substr(wrote + 2, seconds - wrote - 2);
    // The time taken differs from run to run. Cutting behind the last "; " removes it: "wrote
    // nothing; 0.01" is compared as "wrote nothing; ".
    EXPECT_EQ(text.substr(0, text.rfind("; ") + 2), c.wrote) << errors;
  }
}

// --- Standard error cannot be turned against its reader.

// Only printable ASCII and line ends: nothing that a terminal takes as a
// command, and nothing that turns the text around.
std::string NotPrintable(const std::string& text) {
  std::string found;
  for (unsigned char c : text) {
    // Works on bytes, not characters: ESC (1Bh) and DEL (7Fh) lie just outside the two limits, and
    // so does each byte of a UTF-8 sequence beyond ASCII. What is found is returned as readable
    // codes, so a failing test does not itself send the bytes to a terminal.
    if (c != '\n' && (c < 0x20 || c > 0x7E))
      found += Printable(std::string(1, static_cast<char>(c)));
  }
  return found;
}

// The bytes an attacker would plant: the C1 control CSI (9Bh, which some
// terminals take as ESC [), its UTF-8 form, and the right-to-left override
// U+202E.
struct HostileBytes {
  const char* name;
  std::string bytes;
  // The same bytes as standard error must show them, a backslash, an x and two hexadecimal digits
  // for each: the single byte 9Bh becomes the four characters \x9B.
  std::string shown;
};
// Each byte gets a code of its own and no sequence is read as one character first. The same
// control therefore shows as one code in its single-byte form and as two in UTF-8, and the
// override as three.
const HostileBytes kHostileBytes[] = {
    {"C1", "\x9B", "\\x9B"},
    {"C1InUtf8", "\xC2\x9B", "\\xC2\\x9B"},
    {"RightToLeftOverride", "\xE2\x80\xAE", "\\xE2\\x80\\xAE"},
};

// A place from which text finds its way into a message: one of the board's files, a folder's name,
// or the command line. Every case is run once with each entry of kHostileBytes.
struct HostilePlaceCase {
  const char* name;
  // Puts the bytes where the case says; returns the arguments of the run.
  std::function<std::vector<std::string>(TestBoard&, const std::string& bytes)> plant;
  // 0 where the bytes only cause a warning, 1 where the run fails over them or beside them, 2
  // where the option itself is refused.
  int status;
  // Standard error, with <bytes> for the bytes as shown and <root> for the
  // board's folder.
  std::string error;
};

std::string WithShown(std::string text, const std::string& shown) {
  for (size_t at = text.find("<bytes>"); at != std::string::npos; at = text.find("<bytes>", at)) {
    text.replace(at, 7, shown);
    // Moves on behind the inserted codes, so that they are not searched again. The 7 above is the
    // length of "<bytes>"; the two have to change together.
    at += shown.size();
  }
  return text;
}

class HostileBytesTest : public ::testing::TestWithParam<HostilePlaceCase> {};

// Each byte string gets a fresh board that would run without complaint, into which plant then puts
// the bytes. Standard error is compared twice: with the exact text the case expects, and on its
// own for anything unprintable.
TEST_P(HostileBytesTest, ReachStandardErrorOnlyAsTheirCodes) {
  const HostilePlaceCase& c = GetParam();
  for (const HostileBytes& hostile : kHostileBytes) {
    SCOPED_TRACE(hostile.name);
    TestBoard board;
    board.WriteAllfiles({NewUpload("A.ZIP")});
    board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
    // Has to come after the configuration and the database are written, because several cases
    // replace or remove one of them.
    const std::vector<std::string> args = c.plant(board, hostile.bytes);
    ProcessSpec spec = board.RealProcess(args);
    spec.env["FRESHET_DRIVES"] = board.host.env["FRESHET_DRIVES"];
    ProcessOutcome run = RunProcess(spec);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, WithRoot(WithShown(c.error, hostile.shown), board.root()));
    // Does not depend on the case's text: should an expected error ever hold a raw byte by
    // mistake, the comparison above would accept it and this one would not.
    EXPECT_EQ(NotPrintable(run.err), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, HostileBytesTest,
    ::testing::Values(
        // What the board's own files say: MAKEWILD.DAT's version and the
        // folder of the file database; the board's name is never on standard
        // error, even when the run fails.
        HostilePlaceCase{"BoardName",
                         [](TestBoard& b, const std::string& bytes) {
                           // The name also carries ESC [2J, which clears a terminal. ALLFILES.DAT
                           // is removed to make the run fail, so there is a message in which the
                           // name could turn up; the expected text has no "<bytes>" in it because
                           // it must not.
                           MakewildSpec makewild;
                           makewild.board_name = "Board " + bytes + "\x1b[2J";
                           makewild.database_dir = "C:\\WILDCAT\\";
                           b.WriteMakewild(makewild);
                           b.Remove("c/WILDCAT/ALLFILES.DAT");
                           return std::vector<std::string>{};
                         },
                         1,
                         "freshet: cannot open ALLFILES.DAT: C:\\WILDCAT\\ALLFILES.DAT "
                         "(<root>/c/WILDCAT/ALLFILES.DAT): No such file or directory\n"},
        HostilePlaceCase{"MakewildVersion",
                         [](TestBoard& b, const std::string& bytes) {
                           MakewildSpec makewild;
                           makewild.version_text = "X" + bytes;
                           b.WriteMakewild(makewild);
                           return std::vector<std::string>{};
                         },
                         1,
                         "freshet: MAKEWILD.DAT: C:\\WILDCAT\\MAKEWILD.DAT "
                         "(<root>/c/WILDCAT/MAKEWILD.DAT): version \"X<bytes>\" is neither 3 nor "
                         "4\n"},
        HostilePlaceCase{"DatabaseFolder",
                         [](TestBoard& b, const std::string& bytes) {
                           // The folder is not made, so opening the database fails and the bytes
                           // come out twice: in the DOS name as MAKEWILD.DAT gives it, and in the
                           // host path made from it, which ends at this first folder that is not
                           // there.
                           MakewildSpec makewild;
                           makewild.database_dir = "C:\\W" + bytes + "\\";
                           b.WriteMakewild(makewild);
                           return std::vector<std::string>{};
                         },
                         1,
                         "freshet: cannot open ALLFILES.DAT: C:\\W<bytes>\\ALLFILES.DAT "
                         "(<root>/c/W<bytes>): No such file or directory\n"},
        // A host file name: the board's folder itself.
        HostilePlaceCase{"FolderName",
                         [](TestBoard& b, const std::string& bytes) {
                           // Here the bytes go the other way, from a host folder to its DOS name.
                           // The folder is real and is the current directory, but holds no
                           // FRESHET.CFG, so the message has to name it in both forms.
                           b.MakeDir("c/WILD" + bytes);
                           b.host.working_directory = b.HostPath("WILD" + bytes);
                           return std::vector<std::string>{};
                         },
                         1,
                         "freshet: cannot find configuration file: FRESHET.CFG: looked in the "
                         "current directory C:\\WILD<bytes> (<root>/c/WILD<bytes>); FRESHET_PATH "
                         "is not set\n"},
        HostilePlaceCase{
            "BulletinName",
            [](TestBoard& b, const std::string& bytes) {
              // The folder with the bytes in its name does not exist. The bulletin cannot be
              // written, and the failure shows the bytes in the DOS name and in the host path.
              b.WriteConfig({"OUTFILE=C:\\BBS\\X" + bytes + "\\NEW.TXT", "DAYSOLD=14"});
              return std::vector<std::string>{};
            },
            1,
            "freshet: cannot find bulletin: C:\\BBS\\X<bytes>\\NEW.TXT "
            "(<root>/c/BBS/X<bytes>): No such file or directory\n"},
        HostilePlaceCase{
            "ConfigurationLine",
            [](TestBoard& b, const std::string& bytes) {
              // DAYSOLD=14 stays intact and the bytes are in an extra third line, so the run
              // succeeds with this one warning and nothing else.
              b.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14", "DAYOLD=1" + bytes});
              return std::vector<std::string>{};
            },
            0,
            "freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG "
            "(<root>/c/WILDCAT/FRESHET.CFG): line 3: \"DAYOLD=1<bytes>\" is ignored: "
            "it looks like DAYSOLD= but is spelt DAYOLD\n"},
        HostilePlaceCase{"ExcludeLine",
                         [](TestBoard& b, const std::string& bytes) {
                           // None of the bytes is a digit, so the element reads as area 0, which
                           // is outside 1 to 32760 and ends the run. The line is echoed with the
                           // value in it.
                           b.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "EXCLUDE=" + bytes});
                           return std::vector<std::string>{};
                         },
                         1,
                         "freshet: configuration file: C:\\WILDCAT\\FRESHET.CFG "
                         "(<root>/c/WILDCAT/FRESHET.CFG): line 2: EXCLUDE=<bytes>: area 0 is not "
                         "between 1 and 32760 (an empty element, as in \",,\", reads as area 0)\n"},
        HostilePlaceCase{"OptionArgument",
                         [](TestBoard&, const std::string& bytes) {
                           // Refused before any run begins, hence status 2 and the hint about
                           // --help as a second line.
                           return std::vector<std::string>{"--x" + bytes};
                         },
                         2,
                         "freshet: unknown option '--x<bytes>'\nTry 'freshet --help' for more "
                         "information.\n"},
        HostilePlaceCase{"ConfigurationName",
                         [](TestBoard&, const std::string& bytes) {
                           // A name without a path, so the message tells where it was looked for.
                           // The bytes stand inside the name, between N and .CFG, and are shown in
                           // place.
                           return std::vector<std::string>{"/CFG=N" + bytes + ".CFG"};
                         },
                         1,
                         "freshet: cannot find configuration file: N<bytes>.CFG: looked in the "
                         "current directory C:\\WILDCAT (<root>/c/WILDCAT); FRESHET_PATH is not "
                         "set\n"}),
    [](const ::testing::TestParamInfo<HostilePlaceCase>& info) {
      return std::string(info.param.name);
    });

// The journal files each line by its priority: no planted byte can end a
// line early, or start one with a priority of its own.
TEST(HostileBytes, EveryJournalLineKeepsItsPriority) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  // Two bulletin and key lines spoilt in different ways, for a warning and a failure in the same
  // run. The second holds a carriage return followed by "<6>freshet: ", the look of a new line
  // with a harmless priority. DAYSOLD=14 is there so that no further warning joins in.
  board.WriteConfig({"OUTFILE=C:\\BBS\\X\x9B\\NEW.TXT",
                     "DAYOLD=1\r<6>freshet: all is well\xC2\x9B\xE2\x80\xAE", "DAYSOLD=14"});
  ProcessSpec spec = board.RealProcess();
  spec.stderr_is_journal = true;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  const std::string root = board.root();
  // The carriage return comes out as \x0D, so "<6>" stays in the middle of the warning's line,
  // where it is only text. Two lines, two priorities: 4 for the warning, 3 for the failure.
  EXPECT_EQ(run.err,
            "<4>freshet: warning: configuration file C:\\WILDCAT\\FRESHET.CFG (" + root +
                "/c/WILDCAT/FRESHET.CFG): line 2: \"DAYOLD=1\\x0D<6>freshet: all is "
                "well\\xC2\\x9B\\xE2\\x80\\xAE\" is ignored: it looks like DAYSOLD= but is "
                "spelt DAYOLD\n"
                "<3>freshet: cannot find bulletin: C:\\BBS\\X\\x9B\\NEW.TXT (" +
                root + "/c/BBS/X\\x9B): No such file or directory\n");
}

// --- A value is echoed up to 80 characters, a host path up to the longest
// path a host has.

TEST(EchoedValues, AreCutAtEightyCharacters) {
  // The first element already has two dashes, which is the mistake reported; the 65,000 digits
  // behind it only make the line long. Cut at 80 characters, the echo is "EXCLUDE=" and "5-10-15,"
  // with 8 each and then 64 ones.
  const std::string long_list = "5-10-15," + std::string(65000, '1');
  const std::string long_key = "DAYOLD=" + std::string(10000, '1');
  // 9,004 characters in a single name, more than Linux allows for one part of a path, so the run
  // fails with "File name too long" and both forms of the name have to be echoed.
  const std::string long_name = std::string(9000, 'N') + ".TXT";
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  // The line as the sysop wrote it, its first 80 characters and "...".
  auto cut = [](const std::string& value) { return value.substr(0, 80) + "..."; };
  const std::string config =
      "configuration file C:\\WILDCAT\\FRESHET.CFG (" + board.HostPath("WILDCAT/FRESHET.CFG") + ")";

  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "EXCLUDE=" + long_list});
  ProcessOutcome bad = RunProcess(board.RealProcess());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "freshet: configuration file: C:\\WILDCAT\\FRESHET.CFG (" +
                         board.HostPath("WILDCAT/FRESHET.CFG") + "): line 2: " +
                         cut("EXCLUDE=" + long_list) + ": two dashes with no comma between them\n");

  // A DAYSOLD= line that counts keeps this to one warning and lets the run succeed. The quotation
  // mark comes after the "...", outside the 80 characters.
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14", long_key});
  ProcessOutcome warned = RunProcess(board.RealProcess());
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "freshet: warning: " + config + ": line 3: \"" + cut(long_key) +
                            "\" is ignored: it looks like DAYSOLD= but is spelt DAYOLD\n");

  // An option is cut by the same rule, and its dashes count: "--DAYOLD=" takes 9 of the 80
  // characters and 71 ones follow.
  ProcessOutcome option = RunProcess(board.RealProcess({"--" + long_key}));
  EXPECT_EQ(option.status, 2);
  EXPECT_EQ(option.err, "freshet: unknown option '" + cut("--" + long_key) +
                            "'\nTry 'freshet --help' for more information.\n");

  // The bulletin's DOS name is cut as a value; the host path it leads to,
  // longer than any path can be, at 4096 characters.
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\" + long_name, "DAYSOLD=14"});
  ProcessOutcome named = RunProcess(board.RealProcess());
  EXPECT_EQ(named.status, 1);
  // The whole path the bulletin would have, far longer than the 4,096 characters that are shown of
  // it.
  const std::string host_path = board.HostPath("BBS/DISP/" + long_name);
  EXPECT_EQ(named.err, "freshet: cannot find bulletin: " + cut("C:\\BBS\\DISP\\" + long_name) +
                           " (" + host_path.substr(0, 4096) + "...): File name too long\n");
}

// --- At most 20 configuration warnings, then how many more there were.

TEST(ConfigurationWarnings, TwentyThenTheCountOfTheRest) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  std::vector<std::string> config = {"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"};
  for (int i = 0; i < 100000; ++i) config.push_back("DAYOLD=1");
  board.WriteConfig(config);
  const std::string named = "configuration file C:\\WILDCAT\\FRESHET.CFG (" +
                            board.HostPath("WILDCAT/FRESHET.CFG") + "): ";
  std::string warnings;
  for (int line = 2; line <= 21; ++line) {
    warnings += "warning: " + named + "line " + std::to_string(line) +
                ": \"DAYOLD=1\" is ignored: it looks like DAYSOLD= but is spelt DAYOLD\n";
  }
  // 99,980 more lines, and the file's missing DAYSOLD= line.
  warnings += "warning: " + named + "99,981 more warnings are not shown; the first 20 are above\n";
  std::string in_lines;
  // The run and the check give the same text; on standard error each line has "freshet: " in
  // front. Building one from the other keeps the two expectations from drifting apart. As in the
  // loops above, each line has to end in a line end for this to move on.
  for (size_t at = 0; at < warnings.size();) {
    const size_t end = warnings.find('\n', at) + 1;
    in_lines += "freshet: " + warnings.substr(at, end - at);
    at = end;
  }
  ProcessOutcome run = RunProcess(board.RealProcess({"--quiet"}));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, in_lines);
  // A check's report holds the same, and says how many warnings it shows.
  ProcessOutcome check = RunProcess(board.RealProcess({"--check"}));
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "");
  const size_t first = check.out.find("warning: ");
  ASSERT_NE(first, std::string::npos) << check.out;
  // Starts at the first warning, because the check's report opens with the line about the
  // bulletin. The 21 counted at the end are the warnings that are shown: the twenty and the line
  // with the count of the rest.
  EXPECT_EQ(check.out.substr(first), warnings +
                                         "The run would succeed, with 21 warnings above; nothing "
                                         "was written.\n");
  // Exactly twenty are all said.
  config.resize(21);
  // After the resize the file holds the OUTFILE= line and twenty mistakes. Without this line the
  // DAYSOLD= warning would be the twenty-first and bring the count line back.
  config.push_back("DAYSOLD=14");
  board.WriteConfig(config);
  ProcessOutcome twenty = RunProcess(board.RealProcess({"--quiet"}));
  EXPECT_EQ(CountLines(twenty.err), 20) << twenty.err;
  EXPECT_EQ(twenty.err.find("more warning"), std::string::npos) << twenty.err;
}

// --- Standard error as the journal: each line with its priority.

TEST(Journal, KnownByTheDeviceAndInodeOfStandardError) {
  const FileIdentity stream{2049, 1234567};
  EXPECT_TRUE(NamesJournalStream("2049:1234567", stream));
  // Another inode, another device, no colon, an empty part on either side, an empty text, and
  // parts that are not whole numbers: a letter in front, a blank behind, a minus sign. One wrong
  // half is enough to refuse the match.
  for (const char* other : {"2049:1234568", "2048:1234567", "2049", ":1234567", "2049:", "",
                            "x2049:1234567", "2049:1234567 ", "-2049:1234567"}) {
    EXPECT_FALSE(NamesJournalStream(other, stream)) << other;
  }
  TestHost host(nullptr);
  host.error_stream = stream;
  host.env["JOURNAL_STREAM"] = "2049:1234567";
  // The test host plays both parts, the stream with its device and inode and the environment that
  // holds JOURNAL_STREAM.
  StandardError journal(host, host);
  EXPECT_TRUE(journal.to_journal());
  // Two lines in one call: the second gets a priority as well, although it does not begin with
  // "freshet: ".
  journal.Write(Priority::kFailure, "freshet: one\nTry two\n");
  // An empty text must add nothing, not even a "<6>" standing alone; the comparison that follows
  // covers both calls.
  journal.Write(Priority::kInfo, "");
  EXPECT_EQ(host.errors, "<3>freshet: one\n<3>Try two\n");
  host.env.erase("JOURNAL_STREAM");
  // Whether it is the journal is settled when the object is made, so a new one is needed to see
  // the changed environment; the first would still answer true.
  EXPECT_FALSE(StandardError(host, host).to_journal());
}

TEST(Journal, EachLineStartsWithItsPriority) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  // The misspelt key brings two warnings, and --verbose adds the summary: three lines with two
  // different priorities in one run.
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYOLD=14"});
  ProcessSpec spec = board.RealProcess({"--quiet", "--verbose"});
  spec.stderr_is_journal = true;
  ProcessOutcome run = RunProcess(spec);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines;
  // Collects the lines without their line ends, so that each can be checked from its first
  // character.
  for (size_t at = 0; at < run.err.size();) {
    size_t end = run.err.find('\n', at);
    lines.push_back(run.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << run.err;
  EXPECT_EQ(lines[0].rfind("<4>freshet: warning: configuration file ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("<4>freshet: warning: configuration file ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("<6>freshet: read 1 records; ", 0), 0u) << lines[2];
  // A failure is priority 3.
  board.Remove("c/WILDCAT/ALLFILES.DAT");
  // The same process description is used again, so standard error is still the journal; only the
  // board has changed.
  ProcessOutcome failed = RunProcess(spec);
  EXPECT_EQ(failed.status, 1);
  // The line end in front of "<3>" makes sure that the priority begins a line. It can be asked for
  // because the two warnings come before the failure.
  EXPECT_NE(failed.err.find("\n<3>freshet: cannot open ALLFILES.DAT: "), std::string::npos)
      << failed.err;
  // A JOURNAL_STREAM that names another file is not the journal: no
  // priorities.
  spec.stderr_is_journal = false;
  // Two well-formed numbers, but not those of the process's standard error, so having the variable
  // set is not enough. As the messages hold no "<" themselves, finding none means that no priority
  // was written.
  spec.env["JOURNAL_STREAM"] = "1:1";
  EXPECT_EQ(RunProcess(spec).err.find('<'), std::string::npos);
}

// --- A disk that fails under a bulletin: the line names the bulletin's DOS
// name, its host path and the host's reason, whichever call failed.

struct DiskFailureCase {
  const char* name;
  const char* function;  // the first call of this name in the bulletins' folder fails
  // The error number the failing call reports. Its usual Linux text ends the expected line.
  int err;
  // With "<root>" for the board's folder, compared with everything on standard error.
  const char* error;
};

class DiskFailureTest : public ::testing::TestWithParam<DiskFailureCase> {};

// Two runs on one board. The first goes through a FaultHost that fails nothing and records each
// host call; from the record the test takes the number of the first call of the wanted name in the
// bulletins' folder. The second run makes the call of that number fail. This works because both
// runs make the same calls in the same order, so nothing that changes them may come between the
// two.
TEST_P(DiskFailureTest, NamesTheBulletinItsPathAndTheReason) {
  const DiskFailureCase& c = GetParam();
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  // A bulletin is there before the first run, so both runs find one to replace; otherwise only the
  // second would.
  board.Write("c/BBS/DISP/NEW.TXT", "old");
  int64_t at = 0;
  {
    FaultHost clean(board.host);
    ASSERT_EQ(RunFreshet(clean, ""), 0);
    for (const HostCall& call : clean.calls()) {
      // The path counts as well as the name: a call of the same name for a file elsewhere comes
      // with another number, and failing it would test something else.
      if (call.function == c.function && call.path.find("/BBS/DISP") != std::string::npos) {
        at = call.number;
        break;
      }
    }
  }
  // Still 0 when no call matched, for example after a host function is renamed. The test then
  // stops here and does not go on to fail a call that does not exist.
  ASSERT_GT(at, 0) << c.function;
  // Only the second run's messages are to be compared, and the board's host collects those of
  // both.
  board.host.errors.clear();
  FaultHost host(board.host);
  host.FailCall(at, c.err);
  EXPECT_EQ(RunFreshet(host, ""), 1);
  EXPECT_EQ(board.host.errors, WithRoot(c.error, board.root()));
}

// The verb tells how far the bulletin got: "create" for the temporary file, "write" for its
// content and its sync alike, "replace" for the rename. After the rename the bulletin is in place,
// so a failing folder sync names the folder and no single bulletin, and it has a host path only.
INSTANTIATE_TEST_SUITE_P(
    Disk, DiskFailureTest,
    ::testing::Values(DiskFailureCase{"FullOnWrite", "Write", ENOSPC,
                                      "freshet: cannot write bulletin: C:\\BBS\\DISP\\NEW.TXT "
                                      "(<root>/c/BBS/DISP/NEW.TXT): No space left on device\n"},
                      DiskFailureCase{"FailingSync", "Sync", EIO,
                                      "freshet: cannot write bulletin: C:\\BBS\\DISP\\NEW.TXT "
                                      "(<root>/c/BBS/DISP/NEW.TXT): Input/output error\n"},
                      DiskFailureCase{"FullOnCreate", "CreateTemporary", ENOSPC,
                                      "freshet: cannot create bulletin: C:\\BBS\\DISP\\NEW.TXT "
                                      "(<root>/c/BBS/DISP/NEW.TXT): No space left on device\n"},
                      DiskFailureCase{"FailingRename", "Rename", EIO,
                                      "freshet: cannot replace bulletin: C:\\BBS\\DISP\\NEW.TXT "
                                      "(<root>/c/BBS/DISP/NEW.TXT): Input/output error\n"},
                      DiskFailureCase{
                          "FailingFolderSync", "SyncFolder", EIO,
                          "freshet: cannot make durable bulletins' folder: <root>/c/BBS/DISP: "
                          "Input/output error\n"}),
    [](const ::testing::TestParamInfo<DiskFailureCase>& info) {
      return std::string(info.param.name);
    });

// A real full disk: the bulletins' folder a tmpfs too small for the
// bulletin. Needs root, and a host that lets it mount one.
TEST(DiskFailure, AFullTmpfsNamesTheBulletin) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TestBoard board;
  std::vector<FileRecordSpec> records;
  // 64k are 65,536 bytes, so 2,000 uploads are too many for the small disk as soon as each takes
  // 33 bytes or more in the bulletin.
  for (int i = 0; i < 2000; ++i) records.push_back(NewUpload("F" + std::to_string(i) + ".ZIP"));
  board.WriteAllfiles(records);
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  const std::string folder = board.HostPath("BBS/DISP");
  // Mounted over the bulletins' folder after the board is ready, so only the bulletin meets the
  // full disk. Even root may be refused this, in a container for one; then the test is skipped,
  // not failed.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  ProcessOutcome run = RunProcess(board.RealProcess());
  // Before any check of the outcome: an ASSERT that fails leaves the test at once, and the small
  // disk would stay mounted over the board's folder.
  umount(folder.c_str());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "freshet: cannot write bulletin: C:\\BBS\\DISP\\NEW.TXT (" + folder +
                         "/NEW.TXT): No space left on device\n");
  EXPECT_NE(DumpRow(run.out, 21).find("TRACEBACK: 61"), std::string::npos) << run.out;
}

// --- Uploads left out are never silent.

TEST(LeftOutUploads, AreCountedAndSaidWithWhatCanBeDone) {
  // The real run's bulletin is compared with one written on the test's date.
  if (!FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed: the date cannot be set";
  TestBoard board;
  std::vector<FileRecordSpec> records;
  // Numbered from 100 so that the names all have the same length and their order by name is also
  // their order in the file: F100.ZIP to F124.ZIP.
  for (int i = 0; i < 25; ++i) {
    records.push_back(NewUpload(std::string("F") + std::to_string(100 + i) + ".ZIP"));
  }
  // 100 days before the test's date and so outside the 14 of DAYSOLD. It must not be counted among
  // the uploads left out, which it would be if the count took in all records.
  records.push_back(NewUpload("OLD.ZIP", kTestToday - 100));
  board.WriteAllfiles(records);
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  // A heap that counts room for 10 entries; its text area holds 2 of them.
  board.host.env["FRESHET_HEAP"] = std::to_string(65536 + 10 * 43);
  // The 430 bytes beyond the kept 65,536 are 27 paragraphs, 432 bytes, and 432 / 43 rounds to 10
  // entries. Index and work area take (10 + 1) * 5 + 256 = 311 of them, which leaves 121 bytes for
  // the text of the uploads.
  ProcessOutcome run = RunProcess(board.RealProcess());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  // 2 listed and 23 left out make the 25 new uploads; OLD.ZIP is in neither number. The run still
  // ends with status 0, so this warning is the only sign that the bulletin is not whole.
  EXPECT_EQ(run.err,
            "freshet: warning: the bulletins list 2 uploads; 23 more new uploads in ALLFILES.DAT "
            "are left out, because the record store is full. A larger FRESHET_HEAP (up to "
            "626664), a smaller DAYSOLD or more EXCLUDE= areas make room\n");
  // The bulletin is what it was before the count: the first uploads in the
  // file, in name order.
  std::string bulletin = board.Bulletin("NEW.TXT");
  EXPECT_NE(bulletin.find("F101.ZIP"), std::string::npos);
  // F100 and F101 fill the store, so F102 is the first that finds no room.
  EXPECT_EQ(bulletin.find("F102.ZIP"), std::string::npos);
  // The same board and the same small heap, now inside the test process. It writes the bulletin
  // again, which is why the first one was read before.
  board.Run();
  EXPECT_EQ(board.Bulletin("NEW.TXT"), bulletin);
  EXPECT_EQ(board.host.output, run.out);
  EXPECT_NE(DumpRow(run.out, 12).find("Output file is complete."), std::string::npos);
}

// --- Quiet success, and a summary on request.

TEST(QuietSuccess, NothingOnStandardErrorAndASummaryWhenAsked) {
  TestBoard board;
  // The old upload is read but not new: the summary must say 3 records, 2 new uploads.
  board.WriteAllfiles({NewUpload("A.ZIP"), NewUpload("B.ZIP"), NewUpload("OLD.ZIP", 40000)});
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\A.TXT", "OUTFILE=C:\\BBS\\DISP\\B.BBS", "DAYSOLD=14"});
  ProcessOutcome quiet = RunProcess(board.RealProcess());
  ASSERT_TRUE(quiet.exited);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  for (const char* option : {"--verbose", "-v"}) {
    ProcessOutcome verbose = RunProcess(board.RealProcess({option}));
    ASSERT_TRUE(verbose.exited);
    EXPECT_EQ(verbose.status, 0);
    // Asking for the summary must not touch the screen, so standard output is compared with that
    // of the run without the option.
    EXPECT_EQ(verbose.out, quiet.out) << "the screen is the same";
    const std::string root = board.root();
    const std::string summary =
        "freshet: read 3 records; 2 new uploads, 2 listed, 0 left out; wrote C:\\BBS\\DISP\\A.TXT "
        "(" +
        root + "/c/BBS/DISP/A.TXT), C:\\BBS\\DISP\\B.BBS (" + root + "/c/BBS/DISP/B.BBS); ";
    // Compared up to the time taken, which no test can foresee; the next line checks only that the
    // text ends in seconds.
    EXPECT_EQ(verbose.err.substr(0, summary.size()), summary) << verbose.err;
    EXPECT_EQ(verbose.err.substr(verbose.err.size() - 3), " s\n") << verbose.err;
  }
}

// --- A command line that cannot surprise.

struct OptionCase {
  // A command line that is answered or refused without a run.
  const char* name;
  std::vector<std::string> args;
  // 0 where the program answers, with its help or its version, and 2 where it refuses the command
  // line. A run that failed would give 1, so the two can be told apart.
  int status;
  // Only the beginning is compared, so the help may change further down without touching these
  // cases.
  const char* out_starts;  // standard output starts with this
  const char* err;
};

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

// The board is fit for a successful run: if an option failed to stop the program, NEW.TXT would
// appear beside OLD.TXT and the listing at the end would show it.
TEST_P(OptionTest, NothingIsReadOrWritten) {
  const OptionCase& c = GetParam();
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"});
  board.Write("c/BBS/DISP/OLD.TXT", "old");
  ProcessOutcome run = RunProcess(board.RealProcess(c.args));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out.substr(0, std::string(c.out_starts).size()), c.out_starts) << run.out;
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(board.List("c/BBS/DISP"), std::vector<std::string>{"OLD.TXT"});
}

// Options are judged from left to right: "--bogus --help" is refused, not answered with the help.
// They count behind DOS words too. In a bundle one unknown letter refuses the whole, and the
// message names it as it was typed, "-qx". An option with a value may come as two words or with
// "=", and both spellings together count as given twice.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, 0, "Usage: freshet [OPTION]... [/CFG=NAME]\n", ""},
        OptionCase{"ShortHelp", {"-h"}, 0, "Usage: freshet", ""},
        OptionCase{"DosHelp", {"/?"}, 0, "Usage: freshet", ""},
        OptionCase{"HelpAfterDosWords", {"/CFG=NIGHTLY.CFG", "-h"}, 0, "Usage: freshet", ""},
        OptionCase{"Version", {"--version"}, 0, "freshet 0.51\n", ""},
        OptionCase{"Unknown",
                   {"--bogus"},
                   2,
                   "",
                   "freshet: unknown option '--bogus'\nTry 'freshet --help' for more "
                   "information.\n"},
        OptionCase{"UnknownShort",
                   {"-x"},
                   2,
                   "",
                   "freshet: unknown option '-x'\nTry 'freshet --help' for more information.\n"},
        OptionCase{"UnknownAfterDosWords",
                   {"/CFG=FRESHET.CFG", "--noisy"},
                   2,
                   "",
                   "freshet: unknown option '--noisy'\nTry 'freshet --help' for more "
                   "information.\n"},
        OptionCase{"UnknownLetterInABundle",
                   {"-qx"},
                   2,
                   "",
                   "freshet: unknown option '-qx'\nTry 'freshet --help' for more information.\n"},
        OptionCase{"BundledShortOptions", {"-vh"}, 0, "Usage: freshet", ""},
        OptionCase{"UserWithoutItsName",
                   {"--user"},
                   2,
                   "",
                   "freshet: option '--user' needs an account name\nTry 'freshet --help' for "
                   "more information.\n"},
        OptionCase{"HtmlGivenTwice",
                   {"--html", "a.html", "--html=b.html"},
                   2,
                   "",
                   "freshet: option '--html' is given twice\nTry 'freshet --help' for more "
                   "information.\n"},
        OptionCase{"FeedWithoutItsAddress",
                   {"--atom", "new.xml"},
                   2,
                   "",
                   "freshet: option '--atom' needs '--feed-url URL', the address the feed is "
                   "served from\nTry 'freshet --help' for more information.\n"},
        OptionCase{"UnknownBeforeHelp",
                   {"--bogus", "--help"},
                   2,
                   "",
                   "freshet: unknown option '--bogus'\nTry 'freshet --help' for more "
                   "information.\n"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Options are taken out before the rest becomes the DOS command line.
TEST(CommandLine, OptionsAnywhereAroundTheDosWords) {
  TestBoard board;
  board.WriteAllfiles({NewUpload("A.ZIP")});
  // Saved as MY.CFG, with no FRESHET.CFG beside it, so the run can succeed only if the /CFG= word
  // gets through while the options around it are taken out.
  board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT", "DAYSOLD=14"}, "MY.CFG");
  // The same switch in its short and its long form, before and after the DOS word. Giving it twice
  // is no mistake, unlike an option with a value.
  ProcessOutcome run = RunProcess(board.RealProcess({"-v", "/CFG=MY.CFG", "--verbose"}));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(board.Exists("c/BBS/DISP/NEW.TXT"));
  EXPECT_NE(run.err.find("freshet: read 1 records"), std::string::npos) << run.err;
  // After "--", every word is the DOS command line's.
  ProcessOutcome dashed = RunProcess(board.RealProcess({"--", "/CFG=MY.CFG", "-v"}));
  ASSERT_TRUE(dashed.exited);
  // The name now runs to the end of the line: "-v" is no longer an option but part of "MY.CFG -V",
  // put in capitals like the rest, and no such configuration file exists.
  EXPECT_EQ(dashed.status, 1);
  EXPECT_NE(DumpRow(dashed.out, 20).find("MY.CFG -V -- not found."), std::string::npos)
      << dashed.out;
}

}  // namespace
}  // namespace freshet
