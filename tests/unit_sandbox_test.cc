// The sandbox reads a unit as systemd reads it: the filter lines merged in
// their order, the environment file's quoting, the command lines' variables.
// A mistake here would let a test of the shipped units pass where systemd
// would make the program fail.
#include "unit_sandbox.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace freshet {
namespace {

// A listing in the form `systemd-analyze syscall-filter` prints, cut down.
constexpr char kGroups[] =
    "@default\n"
    "    # System calls that are always permitted\n"
    "    execve\n"
    "    exit_group\n"
    "\n"
    "@chown\n"
    "    # Change ownership of files and directories\n"
    "    fchown\n"
    "    fchownat\n"
    "\n"
    "@privileged\n"
    "    @chown\n"
    "    setuid\n"
    "\n"
    "@resources\n"
    "    setrlimit\n"
    "\n"
    "@system-service\n"
    "    @chown\n"
    "    @default\n"
    "    @resources\n"
    "    fsync\n"
    "    setuid\n"
    "\n"
    "# Unlisted system calls (supported by the local kernel, but not included in any of the "
    "groups listed above):\n"
    "#   acct\n";

// One merge to try. The lines are SystemCallFilter= values in the order a unit would give them,
// error_number is the text of SystemCallErrorNumber= with "" for none, and allow_list is the kind
// of list the merge must end with. Calls left out of expected go unchecked, so a case has to name
// every call it is about.
struct FilterCase {
  const char* name;
  std::vector<std::string> lines;
  const char* error_number;
  bool allow_list;
  // What the filter does with each call: "allow", "EPERM", "EACCES", "kill".
  std::map<std::string, std::string> expected;
};

// Works out a call's fate from the merged filter by name, without building BPF. A call that is not
// listed gets the refused action under an allow list and passes under a deny list; a listed call
// gets the action stored with it, whichever kind the list is. An errno other than EPERM or EACCES
// comes back as "other", which matches no expectation in the table, so a new case with another
// errno needs a branch here.
std::string Describe(const SyscallFilter& filter, const std::string& call) {
  auto listed = filter.listed.find(call);
  SeccompAction action = filter.allow_list ? filter.refused : AllowAction();
  if (listed != filter.listed.end()) action = listed->second;
  if (action == AllowAction()) return "allow";
  if (action == KillAction()) return "kill";
  if (action == ErrnoAction(EPERM)) return "EPERM";
  if (action == ErrnoAction(EACCES)) return "EACCES";
  return "other";
}

class FilterMerge : public ::testing::TestWithParam<FilterCase> {};

// Covers parsing the groups and merging the lines, not the BPF program made from them;
// CompiledFilter below runs one of those in the kernel.
TEST_P(FilterMerge, AsSystemdMergesTheLines) {
  const FilterCase& c = GetParam();
  ServiceSettings settings;
  settings.system_call_filter = c.lines;
  settings.system_call_error_number = c.error_number;
  SyscallFilter filter;
  std::string error;
  ASSERT_TRUE(ResolveSyscallFilter(settings, ParseSyscallGroups(kGroups), &filter, &error))
      << error;
  EXPECT_EQ(filter.allow_list, c.allow_list);
  for (const auto& [call, expected] : c.expected) {
    // The call's name goes into the failure message because one case checks several calls in this
    // loop.
    EXPECT_EQ(Describe(filter, call), expected) << call;
  }
}

// Two cases traced through kGroups: in DenyListFirst, "~@privileged" refuses fchown, fchownat and
// setuid, then "@chown" takes the first two out again, so only setuid is left refused. In
// EmptyLineStartsOver the "" throws the deny list away, so "fsync" counts as the first value and
// makes an allow list, which is why execve is allowed through @default and fchown now gets EPERM.
INSTANTIATE_TEST_SUITE_P(
    Units, FilterMerge,
    ::testing::Values(
        // The shipped unit before and after: @privileged takes @chown out of
        // @system-service, and a later @chown puts it back.
        FilterCase{
            "PrivilegedTakesChownOut",
            {"@system-service", "~@privileged @resources"},
            "EPERM",
            true,
            {{"fchown", "EPERM"}, {"setuid", "EPERM"}, {"setrlimit", "EPERM"}, {"fsync", "allow"}}},
        FilterCase{"ChownAfterwardsPutsItBack",
                   {"@system-service", "~@privileged @resources", "@chown"},
                   "EPERM",
                   true,
                   {{"fchown", "allow"}, {"fchownat", "allow"}, {"setuid", "EPERM"}}},
        FilterCase{"ChownBeforeDoesNot",
                   {"@system-service @chown", "~@privileged"},
                   "EPERM",
                   true,
                   {{"fchown", "EPERM"}}},
        // An allow list always allows @default; a call outside is killed
        // without SystemCallErrorNumber=.
        FilterCase{"AllowListKeepsDefault",
                   {"fsync"},
                   "",
                   true,
                   {{"execve", "allow"}, {"fsync", "allow"}, {"fchown", "kill"}}},
        FilterCase{"DenyListFirst",
                   {"~@privileged", "@chown"},
                   "EPERM",
                   false,
                   {{"fchown", "allow"}, {"setuid", "EPERM"}, {"fsync", "allow"}}},
        FilterCase{"DenyEntryWithItsOwnError",
                   {"~setuid:EACCES fsync"},
                   "EPERM",
                   false,
                   {{"setuid", "EACCES"}, {"fsync", "EPERM"}, {"fchown", "allow"}}},
        FilterCase{"EmptyLineStartsOver",
                   {"~@privileged", "", "fsync"},
                   "EPERM",
                   true,
                   {{"fsync", "allow"}, {"fchown", "EPERM"}, {"execve", "allow"}}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// A misspelt group must stop the merge, since skipping it would quietly give a filter other than
// the one written. The message has to carry the name so that the faulty word can be found in the
// unit.
TEST(FilterMerge, UnknownGroupIsAnError) {
  ServiceSettings settings;
  settings.system_call_filter = {"@system-servise"};
  SyscallFilter filter;
  std::string error;
  EXPECT_FALSE(ResolveSyscallFilter(settings, ParseSyscallGroups(kGroups), &filter, &error));
  EXPECT_NE(error.find("@system-servise"), std::string::npos) << error;
}

// The filter as the kernel runs it, in a child of its own: a refused call
// fails with the unit's error and the others still work.
TEST(CompiledFilter, RefusesWhatTheUnitRefusesAndNothingElse) {
  ServiceSettings settings;
  settings.system_call_filter = {"~fchown"};
  settings.system_call_error_number = "EACCES";
  settings.system_call_architectures = "native";
  SyscallFilter filter;
  std::string error;
  ASSERT_TRUE(ResolveSyscallFilter(settings, ParseSyscallGroups(kGroups), &filter, &error));
  std::vector<sock_filter> program = CompileSyscallFilter(filter);
  // An empty program means that the architecture is unknown to the sandbox, so the test is skipped
  // before a child is started.
  if (program.empty()) GTEST_SKIP() << "the sandbox knows no filter for this architecture";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // A seccomp filter cannot be taken off a process once installed, so only the child gets it and
  // the test runner stays unfiltered. The child leaves through _exit with a code of its own for
  // each step, so that it neither returns into gtest nor runs the parent's exit handlers.
  if (pid == 0) {
    if (!InstallSyscallFilter(program)) _exit(10);
    // An owner and group of -1 ask for no change, so descriptor 0 keeps its owner even if the call
    // gets through.
    if (syscall(SYS_fchown, 0, -1, -1) != -1 || errno != EACCES) _exit(11);
    // EBADF is the kernel's own answer for a descriptor that is not open, so it shows that fchmod
    // got past the filter; a refusal by the filter would give EACCES.
    if (syscall(SYS_fchmod, 99999, 0644) != -1 || errno != EBADF) _exit(12);
    if (syscall(SYS_getpid) != getpid()) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code has meaning only after a normal exit. A child that the filter killed is reported
  // here by its signal.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: not installed, 11: fchown not refused, 12: fchmod refused, 13: getpid refused";
}

TEST(SyscallNumbers, KnowsTheCallsFreshetMakes) {
  const auto& numbers = NativeSyscallNumbers();
  for (const char* call : {"fchown", "fsync", "fdatasync", "sync_file_range", "flock", "renameat2",
                           "openat", "fsetxattr", "rt_sigaction", "execve"}) {
    EXPECT_EQ(numbers.count(call), 1u) << call;
  }
  // The loop above proves only that the names are there; this compares one number with the system
  // header's.
  EXPECT_EQ(numbers.at("fchown"), SYS_fchown);
}

// One environment file and the whole map it must give, so a name too many fails as well as one
// missing. The texts are C++ literals: "\\" stands for one backslash in the file.
struct EnvCase {
  const char* name;
  const char* text;
  std::map<std::string, std::string> expected;
};

class EnvironmentFile : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentFile, ReadsAsSystemdReadsIt) {
  EXPECT_EQ(ParseEnvironmentFile(GetParam().text), GetParam().expected);
}

// In bare text a backslash goes and the character after it stays, so C:\WILDCAT becomes C:WILDCAT.
// Within double quotes \" loses its backslash but \W keeps it. The first "=" ends the name, so
// FRESHET_DRIVES keeps the later ones in its value, and ";" makes a comment at the start of a line
// but not inside a value. The last case also leaves off the final newline.
INSTANTIATE_TEST_SUITE_P(
    Quoting, EnvironmentFile,
    ::testing::Values(EnvCase{"BareBackslashEscapes",
                              "FRESHET_PATH=C:\\WILDCAT\n",
                              {{"FRESHET_PATH", "C:WILDCAT"}}},
                      EnvCase{"SingleQuotesKeepBackslashes",
                              "FRESHET_PATH='C:\\WILDCAT;C:\\UTIL'\n",
                              {{"FRESHET_PATH", "C:\\WILDCAT;C:\\UTIL"}}},
                      EnvCase{"DoubleQuotesEscapeOnlyShellCharacters",
                              "A=\"C:\\WILDCAT \\\"x\\\"\"\n",
                              {{"A", "C:\\WILDCAT \"x\""}}},
                      EnvCase{"SemicolonsInsideAValue",
                              "FRESHET_DRIVES=C=/srv/bbs/c;D=/srv/cd\n",
                              {{"FRESHET_DRIVES", "C=/srv/bbs/c;D=/srv/cd"}}},
                      EnvCase{"CommentsBlanksAndLastLine",
                              "# a remark\n; another\n\n  A = two words  \nB=x",
                              {{"A", "two words"}, {"B", "x"}}}),
    [](const ::testing::TestParamInfo<EnvCase>& info) { return info.param.name; });

// One command line with the words it must split into; ignore_failure is whether the line starts
// with the "-" prefix.
struct ExecCase {
  const char* name;
  const char* line;
  std::vector<std::string> argv;
  bool ignore_failure;
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

// The cases share this environment. DIR holds a blank and OPTIONS holds quotes, to tell ${NAME}
// from $NAME; DOS_PATHS has single backslashes in its first path and a doubled one in its second.
// UNSET must stay out of the map, since a case relies on its absence.
TEST_P(ExecLine, SplitsAndExpandsAsSystemdDoes) {
  const std::map<std::string, std::string> env = {
      {"DIR", "/srv/my board"},
      {"OPTIONS", "--html '/srv/www/new files.html' /CFG=N.CFG"},
      {"DOS_PATHS", "/CFG=C:\\WILDCAT\\N.CFG /CFG=C:\\\\X.CFG"}};
  ExecCommand command;
  std::string error;
  ASSERT_TRUE(ParseExecLine(GetParam().line, "bbs", env, &command, &error)) << error;
  EXPECT_EQ(command.argv, GetParam().argv);
  EXPECT_EQ(command.ignore_failure, GetParam().ignore_failure);
}

// In the last case the "-" comes off and sets ignore_failure, the quoted text stays one word,
// "$$HOME" gives the plain text $HOME without a lookup, "%i" gives the instance "bbs" passed
// above, and "%%" gives "%".
INSTANTIATE_TEST_SUITE_P(
    Variables, ExecLine,
    ::testing::Values(
        ExecCase{"BracedInsideAWordIsNotSplit",
                 "/usr/bin/env --chdir=${DIR} /usr/bin/freshet",
                 {"/usr/bin/env", "--chdir=/srv/my board", "/usr/bin/freshet"},
                 false},
        ExecCase{"BareWordIsSplitWithQuotes",
                 "/usr/bin/freshet -q $OPTIONS",
                 {"/usr/bin/freshet", "-q", "--html", "/srv/www/new files.html", "/CFG=N.CFG"},
                 false},
        // What a sysop writes in FRESHET_OPTIONS: the backslashes of a DOS
        // path are taken as escapes unless they are written twice.
        ExecCase{"BareWordTakesBackslashesAsEscapes",
                 "/usr/bin/freshet $DOS_PATHS",
                 {"/usr/bin/freshet", "/CFG=C:WILDCATN.CFG", "/CFG=C:\\X.CFG"},
                 false},
        ExecCase{
            "UnsetWordIsDropped", "/usr/bin/freshet $UNSET -v", {"/usr/bin/freshet", "-v"}, false},
        ExecCase{"DollarsAndInstance",
                 "-/bin/sh -c 'echo $$HOME %i %%'",
                 {"/bin/sh", "-c", "echo $HOME bbs %"},
                 true}),
    [](const ::testing::TestParamInfo<ExecCase>& info) { return info.param.name; });

// The text holds a decoy for each rule: a UMask= in [Unit] that must not count, a commented filter
// line, and an ExecStart= that the empty one after it clears.
TEST(UnitFile, ReadsTheServiceSectionOnly) {
  ServiceSettings settings;
  std::string error;
  ASSERT_TRUE(
      ReadServiceSettings("[Unit]\nUMask=0777\n[Service]\n# SystemCallFilter=~x\n"
                          "SystemCallFilter=@system-service \\\n  fsync\nUMask=0027\n"
                          "ExecStart=/bin/true\nExecStart=\nExecStart=/bin/false\n",
                          &settings, &error))
      << error;
  // The continued line becomes a single value, with one blank where the text has blanks on both
  // sides of the line break.
  EXPECT_EQ(settings.system_call_filter, std::vector<std::string>{"@system-service fsync"});
  EXPECT_EQ(settings.umask, std::optional<mode_t>(027));
  EXPECT_EQ(settings.exec_start, std::vector<std::string>{"/bin/false"});
}

}  // namespace
}  // namespace freshet
