#include "view/view_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "view/view_test_support.h"

namespace freshet {
namespace {

TEST(ViewFiles, ReadsEveryByte) {
  TempFolder folder;
  std::string bytes("a\0b\r\n\xff", 6);
  WriteTestFile(folder.File("X.BBS"), bytes);
  std::string got;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(folder.File("X.BBS"), &got, &error)) << error;
  EXPECT_EQ(got, bytes);
}

TEST(ViewFiles, ReadFailuresGiveTheReason) {
  TempFolder folder;
  std::string got;
  std::string error;
  EXPECT_FALSE(ReadWholeFile(folder.File("MISSING.BBS"), &got, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(ReadWholeFile(folder.path(), &got, &error));
  EXPECT_EQ(error, "Is a directory");
}

TEST(ViewFiles, WriteReplacesFileAndLeavesNoTemporary) {
  TempFolder folder;
  std::string path = folder.File("out.html");
  WriteTestFile(path, "old content that is longer");
  chmod(path.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, "new", &error)) << error;
  EXPECT_EQ(ReadTestFile(path), "new");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"out.html"});
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(ViewFiles, WriteIntoMissingFolderFails) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(folder.File("no/such/out.html"), "x", &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
}

TEST(ViewFiles, SameFileAndBaseName) {
  TempFolder folder;
  WriteTestFile(folder.File("A"), "a");
  WriteTestFile(folder.File("B"), "b");
  EXPECT_TRUE(IsSameFile(folder.File("A"), folder.path() + "/./A"));
  EXPECT_FALSE(IsSameFile(folder.File("A"), folder.File("B")));
  EXPECT_FALSE(IsSameFile(folder.File("A"), folder.File("MISSING")));
  EXPECT_EQ(BaseName("/srv/bbs/DISP/NEWFILES.BBS"), "NEWFILES.BBS");
  EXPECT_EQ(BaseName("NEWFILES.BBS"), "NEWFILES.BBS");
  EXPECT_EQ(BaseName("DISP/"), "DISP");
}

}  // namespace
}  // namespace freshet
