/*
 * Runs the whole program on a test board and judges how MAKEWILD.DAT is found, decoded and checked
 * by the exit code, the screen rows and the bulletin; ReadBbsConfig is not called directly. The
 * fixture first supplies a configuration and an ALLFILES.DAT with one listable file, so a test
 * changes only the MAKEWILD.DAT under study, the search path or the current directory. A
 * successful run is recognised by the board name framed in the bulletin, a failed one by its
 * context line. The two parameterised suites cover the choice of layout and the numeric limits.
 */
#include "bbs/bbs_configuration.h"

#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace freshet {
namespace {

const char kPleaseWriteDown[] = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";

class BbsConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
    board_.WriteAllfiles({NewUpload("A.ZIP")});
  }
  // The database directory is absolute, so ALLFILES.DAT is found in C:\WILDCAT wherever the
  // MAKEWILD.DAT itself was placed.
  MakewildSpec Spec(const std::string& board_name) {
    MakewildSpec spec;
    spec.board_name = board_name;
    spec.database_dir = "C:\\WILDCAT\\";
    return spec;
  }
  void WriteMakewildAt(const std::string& dir, const MakewildSpec& spec) {
    board_.Write("c/" + dir + "/MAKEWILD.DAT", BuildMakewild(spec));
  }
  // The assertion ends only this helper on failure; the calling test goes on.
  void RemoveCurrentMakewild() { ASSERT_TRUE(board_.Remove("c/WILDCAT/MAKEWILD.DAT")); }
  // The name must stand between the frame's bars. Tests that place files in several directories
  // give each its own board name, so the name tells which file was read.
  bool Listed(const std::string& board_name) const {
    return board_.Bulletin("NEW.TXT").find("\xBA " + board_name + " \xBA") != std::string::npos;
  }
  // The run fails with this context line, and writes no bulletin.
  void ExpectFailure(const std::string& context) {
    EXPECT_EQ(board_.Run(), 1);
    EXPECT_EQ(board_.Row(20), FramedRow(context));
    EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.TXT"));
  }
  TestBoard board_{TestBoard::Storage::kMemory};
};

TEST_F(BbsConfigurationTest, CurrentDirectoryBeforeThePath) {
  board_.WriteMakewild(Spec("Current"));
  WriteMakewildAt("P1", Spec("Path"));
  board_.host.env["FRESHET_PATH"] = "C:\\P1";
  ASSERT_EQ(board_.Run(), 0);
  EXPECT_TRUE(Listed("Current"));
}

// C:\P1 gets no MAKEWILD.DAT here, so the search must go on to the second entry. The variants
// cover lower case, a trailing backslash and an entry without a drive.
TEST_F(BbsConfigurationTest, PathEntriesInOrder) {
  RemoveCurrentMakewild();
  WriteMakewildAt("P2", Spec("Second"));
  for (const char* path :
       {"C:\\P1;C:\\P2", "c:\\p1;c:\\p2", "C:\\P1\\;C:\\P2\\", "C:\\NONE;\\P2"}) {
    board_.host.env["FRESHET_PATH"] = path;
    ASSERT_EQ(board_.Run(), 0) << path;
    EXPECT_TRUE(Listed("Second")) << path;
  }
}

// The configuration moves along with the current directory, because the run looks for it there;
// ALLFILES.DAT can stay where it is.
TEST_F(BbsConfigurationTest, RootDirectoryAsCurrentDirectory) {
  board_.host.working_directory = board_.root() + "/c";
  board_.Write("c/FRESHET.CFG", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT\r\n");
  WriteMakewildAt(".", Spec("Root"));
  ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  EXPECT_TRUE(Listed("Root"));
}

TEST_F(BbsConfigurationTest, NotFoundAnywhere) {
  RemoveCurrentMakewild();
  board_.host.env["FRESHET_PATH"] = "C:\\P1";
  ExpectFailure("Unable to locate MAKEWILD.DAT in the DOS path.");
  EXPECT_EQ(board_.Row(22), FramedRow(kPleaseWriteDown));
}

struct VersionCase {
  const char* name;
  const char* version;
  // The board name lies at 99 in layout 4 and at 64 in layout 3, so reading with the wrong layout
  // would not give the expected name.
  int layout;  // the layout the file is written in
  bool accepted;
};

class MakewildVersionTest : public BbsConfigurationTest,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(MakewildVersionTest, ChoosesTheLayout) {
  MakewildSpec spec = Spec("Versioned");
  spec.version_text = GetParam().version;
  spec.layout = GetParam().layout;
  board_.WriteMakewild(spec);
  if (GetParam().accepted) {
    ASSERT_EQ(board_.Run(), 0) << board_.host.output;
    EXPECT_TRUE(Listed("Versioned"));
  } else {
    ExpectFailure("Unsupported MAKEWILD version: " + std::string(GetParam().version));
  }
}

// A leading 4 is tested first, so "43.1" is version 4; otherwise "3." anywhere selects version 3,
// as in "13.2". A bare "3" matches neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakewildVersionTest,
    ::testing::Values(VersionCase{"FourTen", "4.10", 4, true},
                      VersionCase{"FourAlone", "4", 4, true},
                      VersionCase{"AnyVersionStartingWithFourIsFour", "43.1", 4, true},
                      VersionCase{"ThreeDotAnywhereIsThree", "13.2", 3, true},
                      VersionCase{"ThreeTwentyOne", "3.21", 3, true},
                      VersionCase{"ThreeWithoutTheDotIsRefused", "3", 3, false},
                      VersionCase{"FiveIsRefused", "5.0", 4, false},
                      VersionCase{"EmptyVersionIsRefused", "", 4, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

struct LimitCase {
  const char* name;
  int layout;
  uint16_t areas;
  uint16_t conferences;
  const char* failure;  // nullptr: accepted
};

class MakewildLimitTest : public BbsConfigurationTest,
                          public ::testing::WithParamInterface<LimitCase> {};

// The decoder turns a number above its layout's limit into 0, so zero and too large end in the
// same message.
TEST_P(MakewildLimitTest, Numbers) {
  MakewildSpec spec = Spec("Limits");
  spec.layout = GetParam().layout;
  spec.version_text = GetParam().layout == 3 ? "3.30" : "4.10";
  spec.max_file_areas = GetParam().areas;
  spec.max_conference = GetParam().conferences;
  board_.WriteMakewild(spec);
  if (GetParam().failure == nullptr) {
    ASSERT_EQ(board_.Run(), 0) << board_.host.output;
    EXPECT_TRUE(Listed("Limits"));
  } else {
    ExpectFailure(GetParam().failure);
  }
}

const char kConference[] = "Unable to determine maximum conference number.";
const char kAreas[] = "Unable to determine maximum file areas number.";

// The conference number is checked before the file areas, so when both are bad only the
// conferences are reported. The file area cases therefore need a valid conference number.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakewildLimitTest,
    ::testing::Values(LimitCase{"VersionThreeAtItsLimits", 3, 1000, 1000, nullptr},
                      LimitCase{"VersionThreeConferencesAboveTheLimit", 3, 1000, 1001, kConference},
                      LimitCase{"VersionThreeFileAreasAboveTheLimit", 3, 1001, 1000, kAreas},
                      LimitCase{"VersionFourAtItsLimits", 4, 32760, 32760, nullptr},
                      LimitCase{"VersionFourConferencesAboveTheLimit", 4, 32760, 32761,
                                kConference},
                      LimitCase{"VersionFourFileAreasAboveTheLimit", 4, 32761, 1, kAreas},
                      LimitCase{"BothZeroReportsTheConferences", 4, 0, 0, kConference},
                      LimitCase{"NoFileAreas", 4, 0, 5, kAreas},
                      LimitCase{"LargestNumbersAreAboveTheLimit", 4, 65535, 65535, kConference}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(BbsConfigurationTest, ShortAndOddFiles) {
  // An empty file leaves the block blank: a length byte of 32, too long for
  // a version, gives no version text.
  board_.Write("c/WILDCAT/MAKEWILD.DAT", "");
  ExpectFailure("Unsupported MAKEWILD version: ");
  // A length byte of 4 and nothing after it: four of the block's blanks.
  board_.Write("c/WILDCAT/MAKEWILD.DAT", "\x04");
  // Five blanks end the text: one from the message and four from the version.
  ExpectFailure("Unsupported MAKEWILD version:     ");
}

// The search accepts the directory as a match. The numbered error on row 22 shows that the failure
// came later, from a DOS call in ReadBlock, since NotFound and Refuse carry no number.
TEST_F(BbsConfigurationTest, DirectoryNamedMakewild) {
  RemoveCurrentMakewild();
  board_.MakeDir("c/WILDCAT/MAKEWILD.DAT");
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_EQ(board_.Row(22), FramedRow("ECode error: 261, Element: 1"));
  EXPECT_FALSE(board_.Exists("c/BBS/DISP/NEW.TXT"));
}

// A length byte of 31 exceeds the name's room of 30, so the name reads as empty. The heading is 32
// characters with its trailing blank, which gives 32 underline characters and a margin of (80 -
// 32) / 2 = 24.
TEST_F(BbsConfigurationTest, OverlongBoardNameAndEmptyDatabaseDirectory) {
  MakewildSpec spec = Spec("Too long");
  spec.board_name_length_byte = 31;
  spec.database_dir = "";
  board_.WriteMakewild(spec);
  ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  // No frame; ALLFILES.DAT was taken from the current directory.
  EXPECT_EQ(board_.Bulletin("NEW.TXT"), " \r\n" + std::string(24, ' ') +
                                            "Listing Of Files Uploaded Since \r\n" +
                                            std::string(24, ' ') + std::string(32, '\xCD') +
                                            "\r\n \r\n"
                                            "A.ZIP        Size:     1,000 | A file\r\n"
                                            "Date: 12/20/26  DL's:      3 | \r\n"
                                            " \r\n");
}

// A record length of 100 is below the minimum of 164, so the run fails after MAKEWILD.DAT was
// accepted. Had ReadBbsConfig not cleared its note on success, row 20 would still blame the
// search.
TEST_F(BbsConfigurationTest, LaterFailureIsNotReportedAsLocation) {
  AllfilesSpec allfiles;
  allfiles.record_length = 100;
  board_.WriteAllfiles(allfiles);
  ExpectFailure("ERROR -- first pass: ALLFILES.DAT");
}

}  // namespace
}  // namespace freshet
