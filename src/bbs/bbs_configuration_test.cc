#include "bbs/bbs_configuration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/test_board.h"

namespace freshet {
namespace {

class BbsConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.TXT"});
    board_.WriteAllfiles({NewUpload("A.ZIP")});
  }
  MakewildSpec Spec(const std::string& board_name) {
    MakewildSpec spec;
    spec.board_name = board_name;
    spec.database_dir = "C:\\WILDCAT\\";
    return spec;
  }
  void WriteMakewildAt(const std::string& dir, const MakewildSpec& spec) {
    board_.dir.Write("c/" + dir + "/MAKEWILD.DAT", BuildMakewild(spec));
  }
  void RemoveCurrentMakewild() { unlink(board_.HostPath("WILDCAT/MAKEWILD.DAT").c_str()); }
  bool Listed(const std::string& board_name) const {
    return board_.Bulletin("NEW.TXT").find("\xBA " + board_name + " \xBA") != std::string::npos;
  }
  bool Context(const std::string& text) const {
    return board_.Row(20).find(text) != std::string::npos;
  }
  TestBoard board_;
};

TEST_F(BbsConfigurationTest, CurrentDirectoryBeforeThePath) {
  board_.WriteMakewild(Spec("Current"));
  WriteMakewildAt("P1", Spec("Path"));
  board_.host.env["FRESHET_PATH"] = "C:\\P1";
  ASSERT_EQ(board_.Run(), 0);
  EXPECT_TRUE(Listed("Current"));
}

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

TEST_F(BbsConfigurationTest, RootDirectoryAsCurrentDirectory) {
  board_.host.working_directory = board_.dir.path() + "/c";
  board_.dir.Write("c/FRESHET.CFG", "OUTFILE=C:\\BBS\\DISP\\NEW.TXT\r\n");
  WriteMakewildAt(".", Spec("Root"));
  ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  EXPECT_TRUE(Listed("Root"));
}

TEST_F(BbsConfigurationTest, NotFoundAnywhere) {
  RemoveCurrentMakewild();
  board_.host.env["FRESHET_PATH"] = "C:\\P1";
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_TRUE(Context("Unable to locate MAKEWILD.DAT in the DOS path."));
  EXPECT_NE(board_.Row(22).find(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"), std::string::npos);
}

struct VersionCase {
  const char* version;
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
    EXPECT_EQ(board_.Run(), 1);
    EXPECT_TRUE(Context("Unsupported MAKEWILD version: " + std::string(GetParam().version)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MakewildVersionTest,
                         ::testing::Values(VersionCase{"4.10", 4, true}, VersionCase{"4", 4, true},
                                           VersionCase{"43.1", 4, true},
                                           VersionCase{"13.2", 3, true},
                                           VersionCase{"3.21", 3, true}, VersionCase{"3", 3, false},
                                           VersionCase{"5.0", 4, false},
                                           VersionCase{"", 4, false}));

struct LimitCase {
  int layout;
  uint16_t areas;
  uint16_t conferences;
  const char* failure;  // nullptr: accepted
};

class MakewildLimitTest : public BbsConfigurationTest,
                          public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MakewildLimitTest, Numbers) {
  MakewildSpec spec = Spec("Limits");
  spec.layout = GetParam().layout;
  spec.version_text = GetParam().layout == 3 ? "3.30" : "4.10";
  spec.max_file_areas = GetParam().areas;
  spec.max_conference = GetParam().conferences;
  board_.WriteMakewild(spec);
  if (GetParam().failure == nullptr) {
    EXPECT_EQ(board_.Run(), 0) << board_.host.output;
  } else {
    EXPECT_EQ(board_.Run(), 1);
    EXPECT_TRUE(Context(GetParam().failure)) << board_.Row(20);
  }
}

const char kConference[] = "Unable to determine maximum conference number.";
const char kAreas[] = "Unable to determine maximum file areas number.";

INSTANTIATE_TEST_SUITE_P(
    Cases, MakewildLimitTest,
    ::testing::Values(LimitCase{3, 1000, 1000, nullptr}, LimitCase{3, 1000, 1001, kConference},
                      LimitCase{3, 1001, 1000, kAreas}, LimitCase{4, 32760, 32760, nullptr},
                      LimitCase{4, 32760, 32761, kConference}, LimitCase{4, 32761, 1, kAreas},
                      LimitCase{4, 0, 0, kConference}, LimitCase{4, 0, 5, kAreas},
                      LimitCase{4, 65535, 65535, kConference}));

TEST_F(BbsConfigurationTest, ShortAndOddFiles) {
  board_.dir.Write("c/WILDCAT/MAKEWILD.DAT", "");
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_TRUE(Context("Unsupported MAKEWILD version:"));
  board_.dir.Write("c/WILDCAT/MAKEWILD.DAT", "\x04");
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_TRUE(Context("Unsupported MAKEWILD version:"));
}

TEST_F(BbsConfigurationTest, DirectoryNamedMakewild) {
  RemoveCurrentMakewild();
  board_.dir.MakeDir("c/WILDCAT/MAKEWILD.DAT");
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_NE(board_.Row(22).find("ECode error: 261, Element: 1"), std::string::npos);
}

TEST_F(BbsConfigurationTest, OverlongBoardNameAndEmptyDatabaseDirectory) {
  MakewildSpec spec = Spec("Too long");
  spec.board_name_length_byte = 31;
  spec.database_dir = "";
  board_.WriteMakewild(spec);
  ASSERT_EQ(board_.Run(), 0) << board_.host.output;
  // No frame; ALLFILES.DAT was taken from the current directory.
  std::string bulletin = board_.Bulletin("NEW.TXT");
  EXPECT_EQ(bulletin.substr(0, 3), " \r\n");
  EXPECT_NE(bulletin.find("A.ZIP"), std::string::npos);
}

TEST_F(BbsConfigurationTest, LaterFailureIsNotReportedAsLocation) {
  AllfilesSpec allfiles;
  allfiles.record_length = 100;
  board_.WriteAllfiles(allfiles);
  EXPECT_EQ(board_.Run(), 1);
  EXPECT_TRUE(Context("ERROR -- first pass: ALLFILES.DAT"));
}

}  // namespace
}  // namespace freshet
