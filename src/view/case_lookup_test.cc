/*
 * Checks FindIgnoringCase on two kinds of file system. The table of cases runs in a real folder on
 * the disk, built anew by SetUp for each case, and compares the spelling found with the one
 * expected. The tests after it cover a relative path, with files and a working folder held in
 * memory, and the paths that are not looked up. The folder on the disk holds names that differ
 * only in case, so the cases need a file system that tells case apart.
 */
#include "view/case_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "testing/memory_host.h"
#include "testing/test_host.h"
#include "view/viewer_host.h"

namespace freshet {
namespace {

struct LookupCase {
  const char* name;
  const char* path;   // under the folder
  const char* found;  // under the folder; nullptr: nothing
};

// GoogleTest finds this by the argument's type and prints a failing case by its name instead of
// the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

// The folder as the board's files lie in it, on the disk: symlinks too.
class ViewCaseLookup : public testing::TestWithParam<LookupCase> {
 protected:
  void SetUp() override {
    std::string disp = folder_.MakeDir("BBS/DISP");
    folder_.Write("BBS/DISP/NEWFILES.BBS", "x");
    folder_.Write("BBS/DISP/NEWFILES.RIP", "x");
    // In byte order capitals come before small letters, so BOTH.TXT precedes Both.txt, and that
    // both.txt. A path of bOTH.txt matches none exactly and must therefore give BOTH.TXT.
    folder_.Write("BBS/DISP/both.txt", "x");
    folder_.Write("BBS/DISP/Both.txt", "x");
    folder_.Write("BBS/DISP/BOTH.TXT", "x");
    // The last letter before the dot is a capital E with acute in UTF-8 (C3 89); its small form is
    // C3 A9. Only ASCII letters fold, so caf + C3 89 finds this file and CAF + C3 A9 does not.
    folder_.Write("BBS/DISP/CAF\xc3\x89.TXT", "x");
    // A symlink of this spelling that points nowhere, beside a real file.
    ASSERT_EQ(symlink("nowhere", (disp + "/gone.bbs").c_str()), 0);
    folder_.Write("BBS/DISP/GONE.BBS", "x");
    folder_.MakeDir("bbs");  // a second, empty folder
  }
  std::string File(const std::string& relative) const { return folder_.path() + "/" + relative; }

  TempDir folder_;
  // Declared before viewer_, which is built from it: members are initialised in the order of their
  // declaration.
  TestHost host_;
  ViewerHost viewer_{host_};
};

TEST_P(ViewCaseLookup, FindsNameAsTheBoardDoes) {
  const LookupCase& c = GetParam();
  std::optional<std::string> found = FindIgnoringCase(viewer_, File(c.path));
  if (c.found == nullptr) {
    // The streamed *found is evaluated only when the check fails, that is, when there is a value
    // to read.
    EXPECT_FALSE(found.has_value()) << *found;
  } else {
    EXPECT_EQ(found.value_or("(nothing)"), File(c.found));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewCaseLookup,
    testing::Values(LookupCase{"AsGiven", "BBS/DISP/NEWFILES.BBS", "BBS/DISP/NEWFILES.BBS"},
                    LookupCase{"AllLowerCase", "bbs/../BBS/disp/newfiles.bbs",
                               "bbs/../BBS/DISP/NEWFILES.BBS"},
                    LookupCase{"MixedCase", "BBS/Disp/NewFiles.Rip", "BBS/DISP/NEWFILES.RIP"},
                    LookupCase{"ExactSpellingWins", "BBS/disp/both.txt", "BBS/DISP/both.txt"},
                    LookupCase{"ExactSpellingWinsAgain", "BBS/disp/Both.txt", "BBS/DISP/Both.txt"},
                    LookupCase{"FirstInByteOrder", "BBS/disp/bOTH.txt", "BBS/DISP/BOTH.TXT"},
                    LookupCase{"ExactDanglingLinkWins", "BBS/disp/gone.bbs", "BBS/DISP/gone.bbs"},
                    LookupCase{"OtherSpellingOfLink", "BBS/disp/Gone.bbs", "BBS/DISP/GONE.BBS"},
                    LookupCase{"AsciiLettersFold", "bbs/../BBS/DISP/caf\xc3\x89.txt",
                               "bbs/../BBS/DISP/CAF\xc3\x89.TXT"},
                    LookupCase{"OtherLettersDoNot", "BBS/DISP/CAF\xc3\xa9.TXT", nullptr},
                    LookupCase{"DotsAndEmptyComponentsKept", "BBS/./disp//../DISP/newfiles.bbs",
                               "BBS/./DISP//../DISP/NEWFILES.BBS"},
                    LookupCase{"TrailingSlashKept", "BBS/disp/", "BBS/DISP/"},
                    LookupCase{"NoSuchFile", "BBS/DISP/NOTHERE.BBS", nullptr},
                    LookupCase{"NoSuchFolder", "BBS/NOTHERE/NEWFILES.BBS", nullptr},
                    // "bbs" exists (empty) in exactly that spelling, so it wins over BBS.
                    LookupCase{"ExactFolderWinsThoughEmpty", "bbs/disp/newfiles.bbs", nullptr}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// In memory, where the working folder is the test's to choose.
TEST(ViewCaseLookupRelative, RelativePathStartsInWorkingFolder) {
  MemoryHost memory;
  memory.WriteFile("/board/c/BBS/DISP/NEWFILES.BBS", "x");
  TestHost over_memory(&memory);
  over_memory.working_directory = "/board/c";
  ViewerHost viewer(over_memory);
  std::optional<std::string> found = FindIgnoringCase(viewer, "bbs/disp/newfiles.bbs");
  EXPECT_EQ(found.value_or("(nothing)"), "BBS/DISP/NEWFILES.BBS");
  // Traced: "." is kept, Bbs becomes BBS, ".." is kept, bbs becomes BBS again, and the result
  // stays relative.
  EXPECT_EQ(FindIgnoringCase(viewer, "./Bbs/../bbs/DISP/NewFiles.Bbs").value_or("(nothing)"),
            "./BBS/../BBS/DISP/NEWFILES.BBS");
  EXPECT_FALSE(FindIgnoringCase(viewer, "bbs/disp/newfiles.txt").has_value());
  // Counted after two hits and a miss, so a walk that leaves a folder open on either way out shows
  // here.
  EXPECT_EQ(memory.open_descriptors(), 0u);
}

TEST(ViewCaseLookupRelative, OtherFailuresAreNotLookedUp) {
  TempDir folder;
  std::string file = folder.Write("FILE", "x");
  TestHost host;
  ViewerHost viewer(host);
  // A file where a folder should be: the path is returned for its own error.
  EXPECT_EQ(FindIgnoringCase(viewer, file + "/x"), file + "/x");
  // An empty path gives nothing, not itself, before any walk starts.
  EXPECT_FALSE(FindIgnoringCase(viewer, "").has_value());
}

}  // namespace
}  // namespace freshet
