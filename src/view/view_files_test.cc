#include "view/view_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/test_host.h"

namespace freshet {
namespace {

TEST(ViewFiles, ReadsBulletinUpToTheLimit) {
  TempDir folder;
  std::string path = folder.Write("NEWFILES.BBS", "");
  ASSERT_EQ(truncate(path.c_str(), kMaxBulletinBytes), 0);
  std::string bytes;
  std::string error;
  ASSERT_TRUE(ReadBulletinFile(path, &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), kMaxBulletinBytes);
}

struct RefusalCase {
  const char* name;
  const char* reason;
};

TEST(ViewFiles, RefusalsSayWhyInOneLine) {
  TempDir folder;
  std::string big = folder.Write("BIG.BBS", "");
  ASSERT_EQ(truncate(big.c_str(), kMaxBulletinBytes + 1), 0);
  std::string fifo = folder.path() + "/FIFO.BBS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {big, "larger than 64 MiB, the most freshet-view shows"},
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {folder.path() + "/MISSING.BBS", "No such file or directory"},
      {folder.path(), "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    std::string bytes;
    std::string error;
    EXPECT_FALSE(ReadBulletinFile(path, &bytes, &error)) << path;
    EXPECT_EQ(error, reason) << path;
    EXPECT_EQ(bytes, "") << path;
  }
}

TEST(ViewFiles, BaseName) {
  EXPECT_EQ(BaseName("/srv/bbs/DISP/NEWFILES.BBS"), "NEWFILES.BBS");
  EXPECT_EQ(BaseName("NEWFILES.BBS"), "NEWFILES.BBS");
  EXPECT_EQ(BaseName("DISP/"), "DISP");
}

// The output file stays as it was while the output is written, however
// much of it has been written out, and is replaced at the end.
TEST(ViewFiles, OutputFileIsReplacedOnlyAtTheEnd) {
  TempDir folder;
  std::string path = folder.Write("page.html", "old");
  std::string expected;
  {
    ViewOutput output;
    ASSERT_EQ(output.OpenFile(path), 0);
    for (int i = 0; i < 100; ++i) {
      std::string piece(10000, static_cast<char>('a' + i % 26));
      *output.pending() += piece;
      expected += piece;
      ASSERT_EQ(output.Flush(), 0);
    }
    EXPECT_LT(output.pending()->size(), expected.size());  // most of it is written out
    EXPECT_EQ(ReadFileBytes(path), "old");
    ASSERT_EQ(output.Finish(), 0);
  }
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"page.html"});
}

TEST(ViewFiles, OutputFileNotFinishedLeavesNothing) {
  TempDir folder;
  {
    ViewOutput output;
    ASSERT_EQ(output.OpenFile(folder.path() + "/page.html"), 0);
    *output.pending() += std::string(1 << 20, 'x');
    ASSERT_EQ(output.Flush(), 0);
  }
  EXPECT_TRUE(ListNames(folder.path()).empty());
}

}  // namespace
}  // namespace freshet
