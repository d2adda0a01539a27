/*
 * Checks that a path opened beneath a folder cannot lead out of it, both with openat2 and with the
 * walk by components. Each table case runs once per setting against a fresh temporary tree, and
 * the expected outcome may differ between the two. A second suite tries a descriptor link in /proc
 * the same way. UseOpenat2 changes state shared by the whole process, so the tests set it back to
 * true for those that follow.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/test_host.h"

namespace freshet {
namespace {

// How a path opened beneath a folder must end, with openat2 and without it.
enum class Outcome { kOpens, kLeaves };

struct BeneathCase {
  const char* label;
  std::string path;
  // Chooses between OpenFolder and OpenForReading. A file case that opens must lead to the text
  // "inside", since the test compares the bytes.
  bool is_folder;
  Outcome with_openat2;
  Outcome by_components;
};

// GoogleTest finds this by argument-dependent lookup and shows the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const BeneathCase& c, std::ostream* os) {
  *os << c.label;
}

// A folder "top" with a file and a subfolder inside, a secret beside it, and
// links of every kind leading in and out.
class OpenBeneathTest : public ::testing::TestWithParam<std::tuple<bool, BeneathCase>> {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_.Write("top/folder/file.txt", "inside");
    dir_.Write("outside/secret.txt", "secret");
    const fs::path top = dir_.path() + "/top";
    fs::create_directory_symlink("folder", top / "inlink");
    fs::create_directory_symlink("../outside", top / "outlink");
    // The target lies inside top, but the link text is absolute, which counts as leaving wherever
    // it points.
    fs::create_directory_symlink(top / "folder", top / "abslink");
    // Resolved from top, this enters folder, returns to top, climbs to the parent and ends in
    // outside, so the first step alone looks harmless.
    fs::create_directory_symlink("folder/../../outside", top / "deep");
    fs::create_symlink("../outside/secret.txt", top / "filelink");
    fs::create_symlink("folder/file.txt", top / "fileinlink");
    // The link sits in folder, so its ".." means top. The path folder/up/../outside therefore
    // climbs from top to its parent, although its text seems to stay inside.
    fs::create_directory_symlink("..", top / "folder" / "up");
    UseOpenat2(std::get<0>(GetParam()));
  }
  void TearDown() override { UseOpenat2(true); }

  TempDir dir_;
  PosixFileSystem host_;
};

TEST_P(OpenBeneathTest, NeverReachesOutsideTheFolder) {
  const BeneathCase& c = std::get<1>(GetParam());
  const bool openat2 = std::get<0>(GetParam());
  int top = -1;
  // The starting folder is named by its full path from the working folder, so only this open may
  // reach anywhere; the path under test is then held beneath it.
  ASSERT_TRUE(host_.OpenFolder(kWorkingFolder, dir_.path() + "/top", Reach::kAnywhere, &top).ok());
  int fd = -1;
  HostError err;
  if (c.is_folder) {
    err = host_.OpenFolder(top, c.path, Reach::kBeneath, &fd);
  } else {
    HostFileInfo info;
    err = host_.OpenForReading(top, c.path, Reach::kBeneath, &fd, &info);
  }
  const Outcome want = openat2 ? c.with_openat2 : c.by_components;
  if (want == Outcome::kOpens) {
    EXPECT_TRUE(err.ok()) << err.Reason();
    if (err.ok() && !c.is_folder) {
      char bytes[16] = {};
      // Both "inside" and "secret" are six bytes long, so the count alone cannot tell which file
      // was read; the text comparison does. The zeroed buffer supplies the terminator.
      EXPECT_EQ(read(fd, bytes, sizeof bytes), 6);
      EXPECT_STREQ(bytes, "inside");
    }
  } else {
    // The exact error is required, so that a path that fails merely because a file is missing does
    // not pass as refused.
    EXPECT_EQ(err, HostError::LeavesFolder()) << err.Reason();
  }
  if (err.ok()) host_.Close(fd);
  host_.Close(top);
}

// Without openat2 every symlink and ".." is refused, even one that stays
// inside: the caller then tries the path with its links resolved.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenBeneathTest,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            BeneathCase{"File", "folder/file.txt", false, Outcome::kOpens, Outcome::kOpens},
            BeneathCase{"Folder", "folder", true, Outcome::kOpens, Outcome::kOpens},
            BeneathCase{"TheFolderItself", "", true, Outcome::kOpens, Outcome::kOpens},
            BeneathCase{"DotsThatStayInside", "folder/../folder/file.txt", false, Outcome::kOpens,
                        Outcome::kLeaves},
            BeneathCase{"DotsOut", "../outside/secret.txt", false, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"FolderLinkInside", "inlink/file.txt", false, Outcome::kOpens,
                        Outcome::kLeaves},
            BeneathCase{"FileLinkInside", "fileinlink", false, Outcome::kOpens, Outcome::kLeaves},
            BeneathCase{"FolderLinkOut", "outlink/secret.txt", false, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"FolderLinkOutAsTheFolder", "outlink", true, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"FileLinkOut", "filelink", false, Outcome::kLeaves, Outcome::kLeaves},
            BeneathCase{"AbsoluteLinkIntoTheFolder", "abslink/file.txt", false, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"LinkOutThroughDots", "deep/secret.txt", false, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"LinkUpAndOut", "folder/up/../outside/secret.txt", false, Outcome::kLeaves,
                        Outcome::kLeaves},
            BeneathCase{"AbsolutePath", "/etc/passwd", false, Outcome::kLeaves, Outcome::kLeaves})),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names and needs them
      // unique, so each label must keep to that. The prefix separates the two runs of one case.
      return std::string(std::get<0>(info.param) ? "Openat2_" : "ByComponents_") +
             std::get<1>(info.param).label;
    });

// A descriptor link in /proc leads to whatever the descriptor is: it is never
// followed beneath a folder, with or without openat2.
class MagicLinkTest : public ::testing::TestWithParam<bool> {};

TEST_P(MagicLinkTest, ADescriptorLinkIsRefused) {
  TempDir dir;
  const std::string secret = dir.Write("secret.txt", "secret");
  int secret_fd = open(secret.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(secret_fd, 0);
  UseOpenat2(GetParam());
  PosixFileSystem host;
  int self = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/proc/self", Reach::kAnywhere, &self).ok());
  int fd = -1;
  HostFileInfo info;
  HostError err =
      host.OpenForReading(self, "fd/" + std::to_string(secret_fd), Reach::kBeneath, &fd, &info);
  UseOpenat2(true);
  // Any failure will do here, because the two ways report it differently: openat2 refuses a magic
  // link with ELOOP, while the walk by components turns a symlink into EXDEV.
  EXPECT_FALSE(err.ok()) << "opened the file behind the descriptor link";
  if (err.ok()) host.Close(fd);
  host.Close(self);
  close(secret_fd);
}

INSTANTIATE_TEST_SUITE_P(Both, MagicLinkTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Openat2" : "ByComponents");
});

}  // namespace
}  // namespace freshet
