/*
 * Exercises ReadBulletinFile, BaseName and ViewOutput, partly on real files in a temporary folder
 * and partly on an in-memory host. The reading tests pin the size limit from both sides and the
 * exact wording of refusals. The output tests follow the order OpenFile, append to pending(),
 * Flush, Finish, and look at the target before and after the end, or leave Finish out.
 */
#include "view/view_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

TEST(ViewFiles, ReadsBulletinUpToTheLimit) {
  TempDir folder;
  std::string path = folder.Write("NEWFILES.BBS", "");
  // Extends the empty file to exactly the limit without writing 64 MiB of data; the added bytes
  // read as zeros.
  ASSERT_EQ(truncate(path.c_str(), kMaxBulletinBytes), 0);
  TestHost host;
  ViewerHost viewer(host);
  std::string bytes;
  std::string error;
  ASSERT_TRUE(ReadBulletinFile(viewer, path, &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), kMaxBulletinBytes);
}

TEST(ViewFiles, RefusalsSayWhyInOneLine) {
  TempDir folder;
  std::string big = folder.Write("BIG.BBS", "");
  // One byte over the limit is the smallest size that must be refused.
  ASSERT_EQ(truncate(big.c_str(), kMaxBulletinBytes + 1), 0);
  std::string fifo = folder.path() + "/FIFO.BBS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {big, "larger than 64 MiB, the most freshet-view shows"},
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {folder.path() + "/MISSING.BBS", "No such file or directory"},
      {folder.path(), "Is a directory"},
      {big + "/x", "Not a directory"},
  };
  TestHost host;
  ViewerHost viewer(host);
  for (const auto& [path, reason] : cases) {
    // Starts out filled, so the check below shows that a refusal also empties the caller's buffer.
    std::string bytes = "left over";
    std::string error;
    EXPECT_FALSE(ReadBulletinFile(viewer, path, &bytes, &error)) << path;
    EXPECT_EQ(error, reason) << path;
    EXPECT_EQ(bytes, "") << path;
  }
}

// Every kind of file that is not a regular one is named for what it is.
TEST(ViewFiles, SpecialFilesAreNamedForWhatTheyAre) {
  const std::vector<std::pair<SpecialFileKind, std::string>> cases = {
      {SpecialFileKind::kFifo, "a FIFO, not a regular file"},
      {SpecialFileKind::kCharacterDevice, "a character device, not a regular file"},
      {SpecialFileKind::kBlockDevice, "a block device, not a regular file"},
      {SpecialFileKind::kSocket, "a socket, not a regular file"},
  };
  for (const auto& [kind, reason] : cases) {
    // An in-memory tree offers block devices and sockets without the root rights that a real block
    // device node needs.
    MemoryHost memory;
    memory.MakeSpecialFile("/bbs/NEWFILES.BBS", kind);
    TestHost over_memory(&memory);
    ViewerHost viewer(over_memory);
    std::string bytes;
    std::string error;
    EXPECT_FALSE(ReadBulletinFile(viewer, "/bbs/NEWFILES.BBS", &bytes, &error));
    EXPECT_EQ(error, reason);
    // A refused file must not leave its descriptor open.
    EXPECT_EQ(memory.open_descriptors(), 0u);
  }
}

TEST(ViewFiles, BaseName) {
  EXPECT_EQ(BaseName("/srv/bbs/DISP/NEWFILES.BBS"), "NEWFILES.BBS");
  EXPECT_EQ(BaseName("NEWFILES.BBS"), "NEWFILES.BBS");
  // A trailing slash is dropped instead of giving an empty name.
  EXPECT_EQ(BaseName("DISP/"), "DISP");
}

// The output file stays as it was while the output is written, however
// much of it has been written out, and is replaced at the end.
TEST(ViewFiles, OutputFileIsReplacedOnlyAtTheEnd) {
  TempDir folder;
  std::string path = folder.Write("page.html", "old");
  TestHost host;
  ViewerHost viewer(host);
  std::string expected;
  {
    ViewOutput output(viewer);
    ASSERT_TRUE(output.OpenFile(path).ok());
    // Flush writes nothing below 65,536 bytes, so the seventh piece, at 70,000, sets off the first
    // write. After 100 pieces, 14 such writes have gone out and 20,000 bytes are still pending,
    // which Finish has to write.
    for (int i = 0; i < 100; ++i) {
      // The letter changes from piece to piece, so pieces lost or out of order would show in the
      // final comparison.
      std::string piece(10000, static_cast<char>('a' + i % 26));
      *output.pending() += piece;
      expected += piece;
      ASSERT_TRUE(output.Flush().ok());
    }
    EXPECT_LT(output.pending()->size(), expected.size());  // most of it is written out
    EXPECT_EQ(ReadFileBytes(path), "old");
    ASSERT_TRUE(output.Finish().ok());
  }
  EXPECT_EQ(ReadFileBytes(path), expected);
  // No temporary file may remain beside the page.
  EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"page.html"});
  EXPECT_EQ(host.output, "");
}

// The 1 MiB appended here is well over the flush threshold, so bytes really are written out before
// output goes out of scope without Finish. Neither the page nor a temporary file may then be left.
TEST(ViewFiles, OutputFileNotFinishedLeavesNothing) {
  TempDir folder;
  TestHost host;
  ViewerHost viewer(host);
  {
    ViewOutput output(viewer);
    ASSERT_TRUE(output.OpenFile(folder.path() + "/page.html").ok());
    *output.pending() += std::string(1 << 20, 'x');
    ASSERT_TRUE(output.Flush().ok());
  }
  EXPECT_TRUE(ListNames(folder.path()).empty());
}

TEST(ViewFiles, WithoutFileTheOutputIsStandardOutput) {
  MemoryHost memory;
  TestHost host(&memory);
  ViewerHost viewer(host);
  ViewOutput output(viewer);
  *output.pending() += "small";
  // Five bytes are far below the threshold, so this succeeds without writing.
  ASSERT_TRUE(output.Flush().ok());
  EXPECT_EQ(host.output, "");  // held until there is more, or the end
  ASSERT_TRUE(output.Finish().ok());
  EXPECT_EQ(host.output, "small");
}

}  // namespace
}  // namespace freshet
