/*
 * Holds an in-memory file system to the behaviour of a real disk. Files are laid out by path with
 * set-up calls, then opened, read, renamed or removed through the descriptor calls, whose errors
 * and bytes are compared with the expected ones. Several tests end by counting open descriptors,
 * so a refused open that kept one would show. The last test runs a whole board on the disk and in
 * memory and compares the results.
 */
#include "testing/memory_host.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/test_board.h"

namespace freshet {
namespace {

HostError Errno(int e) {
  return HostError::FromErrno(e);
}

TEST(MemoryHost, FilesAndDirectoriesAsOnADisk) {
  MemoryHost host;
  host.WriteFile("/a/b/file.txt", "hello");
  int fd = -1;
  HostFileInfo opened;
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/none", Reach::kAnywhere, &fd, &opened),
            Errno(ENOENT));
  // A missing folder on the way gives the same ENOENT as a missing file, while a regular file used
  // as a folder gives ENOTDIR.
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/none/file.txt", Reach::kAnywhere, &fd, &opened),
            Errno(ENOENT));
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/file.txt/x", Reach::kAnywhere, &fd, &opened),
            Errno(ENOTDIR));
  // POSIX lets a directory be opened read-only and fails at the read; here the refusal comes at
  // the open.
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b", Reach::kAnywhere, &fd, &opened),
            Errno(EISDIR));
  host.MakeSpecialFile("/a/b/fifo");
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/fifo", Reach::kAnywhere, &fd, &opened),
            HostError::NotRegularFile());
  int folder = -1;
  EXPECT_EQ(host.OpenFolder(kWorkingFolder, "/a/none", Reach::kAnywhere, &folder), Errno(ENOENT));
  EXPECT_EQ(host.OpenFolder(kWorkingFolder, "/a/b/file.txt", Reach::kAnywhere, &folder),
            Errno(ENOTDIR));

  HostFileInfo info;
  ASSERT_TRUE(
      host.OpenForReading(kWorkingFolder, "/a/b/file.txt", Reach::kAnywhere, &fd, &info).ok());
  EXPECT_TRUE(info.is_regular);
  char buffer[16];
  size_t got = 0;
  // Reading from offset 1 of the 5 bytes leaves 4. A count below the buffer's 16 is still a
  // success, so callers must go by got.
  ASSERT_TRUE(host.ReadAt(fd, 1, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "ello");
  // Offset 5 is exactly the end: success with got 0, which is how the end of the file is told from
  // an error.
  ASSERT_TRUE(host.ReadAt(fd, 5, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(host.Close(fd).ok());
  EXPECT_EQ(host.Close(fd), Errno(EBADF));
  // Also covers the refused opens above: none of them may leave a descriptor behind.
  EXPECT_EQ(host.open_descriptors(), 0u);

  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(host.ListDirectory("/a", &entries).ok());
  // One entry, since the listing goes one level deep and leaves out "." and "..".
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "b");
  EXPECT_TRUE(entries[0].is_directory);
  EXPECT_EQ(host.ListDirectory("/a/b/file.txt", &entries), Errno(ENOTDIR));
}

TEST(MemoryHost, DotAndDotDotAreResolvedAsOnADisk) {
  MemoryHost host;
  // Comes down to /a/c/file.txt: "." and the doubled slash drop out, ".." cancels b, and the
  // trailing slash is ignored.
  host.WriteFile("/a/./b/../c//file.txt/", "bytes");
  EXPECT_EQ(host.ReadFile("/a/c/file.txt"), "bytes");
  // b was named in the path but cancelled by "..", so no folder b may have been made on the way.
  EXPECT_EQ(host.List("/a"), std::vector<std::string>{"c"});
  // ".." at the root stays at the root, so this is /a/c/file.txt again.
  EXPECT_EQ(host.ReadFile("/../a/c/./file.txt"), "bytes");
  int fd = -1;
  HostFileInfo info;
  ASSERT_TRUE(
      host.OpenForReading(kWorkingFolder, "/a/c/../c/file.txt", Reach::kAnywhere, &fd, &info).ok());
  EXPECT_TRUE(host.Close(fd).ok());
}

// Replaces a file by rename: a temporary is written beside the target, closed, and renamed over
// the old name. The reader opened beforehand is bound to the file rather than to its name, so it
// goes on seeing the old bytes.
TEST(MemoryHost, ReplacedFileStaysReadableWhileOpen) {
  MemoryHost host;
  host.WriteFile("/d/old", "old bytes");
  int reader = -1, writer = -1;
  HostFileInfo info;
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/d/old", Reach::kAnywhere, &reader, &info).ok());
  int folder = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/d", Reach::kAnywhere, &folder).ok());
  std::string temporary;
  ASSERT_TRUE(host.CreateTemporary(folder, ".old.", ".tmp", &temporary, &writer).ok());
  EXPECT_EQ(temporary, ".old.00000001.tmp");
  // Locked while it is open.
  bool removed = true;
  // A file still in use is not an error: the call succeeds and reports false through removed,
  // which starts as true so that the change shows.
  ASSERT_TRUE(host.RemoveAbandoned(folder, temporary, &removed).ok());
  EXPECT_FALSE(removed);
  ASSERT_TRUE(host.Write(writer, "new", 3).ok());
  ASSERT_TRUE(host.Write(writer, " bytes", 6).ok());
  ASSERT_TRUE(host.Close(writer).ok());
  // The rename takes the place of the existing entry, which is why the listing afterwards has one
  // name and no temporary.
  ASSERT_TRUE(host.Rename(folder, temporary, "old").ok());
  EXPECT_EQ(host.ReadFile("/d/old"), "new bytes");
  EXPECT_EQ(host.List("/d"), std::vector<std::string>{"old"});
  char buffer[16];
  size_t got = 0;
  ASSERT_TRUE(host.ReadAt(reader, 0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "old bytes");
  EXPECT_EQ(host.Rename(folder, "none", "old"), Errno(ENOENT));
  EXPECT_TRUE(host.Remove(folder, "old").ok());
  EXPECT_EQ(host.Remove(folder, "old"), Errno(ENOENT));
  // /d is empty by now, so the refusal is for being a directory and not for what it holds.
  EXPECT_EQ(host.Remove(kWorkingFolder, "/d"), Errno(EISDIR));
  EXPECT_TRUE(host.Close(folder).ok());
}

// A path taken beneath a folder never leaves it: ".." above the folder is
// refused as leading out of it, however it is spelt.
TEST(MemoryHost, APathBeneathAFolderNeverLeavesIt) {
  MemoryHost host;
  host.WriteFile("/board/c/BBS/DISP/NEW.TXT", "bulletin");
  host.WriteFile("/board/secret", "secret");
  int drive = -1, folder = -1, fd = -1;
  HostFileInfo info;
  // The drive folder is /board/c, which puts /board/secret one level above it.
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/board/c", Reach::kAnywhere, &drive).ok());
  EXPECT_TRUE(host.OpenFolder(drive, "BBS/DISP", Reach::kBeneath, &folder).ok());
  EXPECT_TRUE(host.Close(folder).ok());
  // Going up is allowed while the path stays at or under the folder: BBS is depth 1, ".." is depth
  // 0, BBS is depth 1 again.
  EXPECT_TRUE(host.OpenFolder(drive, "BBS/../BBS", Reach::kBeneath, &folder).ok());
  EXPECT_TRUE(host.Close(folder).ok());
  EXPECT_EQ(host.OpenFolder(drive, "..", Reach::kBeneath, &folder), HostError::LeavesFolder());
  // The depth runs 1, 0, -1: the second ".." leads out, so the path is refused although the file
  // exists.
  EXPECT_EQ(host.OpenForReading(drive, "BBS/../../secret", Reach::kBeneath, &fd, &info),
            HostError::LeavesFolder());
  // The same file opens with kAnywhere, which shows that the refusal above comes from the reach
  // and not from a missing file.
  ASSERT_TRUE(host.OpenForReading(drive, "../secret", Reach::kAnywhere, &fd, &info).ok());
  EXPECT_TRUE(host.Close(fd).ok());
  EXPECT_TRUE(host.Close(drive).ok());
  EXPECT_EQ(host.open_descriptors(), 0u);
}

TEST(MemoryHost, AppendedBytesReachAnOpenDescriptorAReplacedFileDoesNot) {
  MemoryHost host;
  host.WriteFile("/d/grows", "start");
  host.WriteFile("/d/replaced", "old");
  int grows = -1, replaced = -1;
  HostFileInfo info;
  ASSERT_TRUE(
      host.OpenForReading(kWorkingFolder, "/d/grows", Reach::kAnywhere, &grows, &info).ok());
  ASSERT_TRUE(
      host.OpenForReading(kWorkingFolder, "/d/replaced", Reach::kAnywhere, &replaced, &info).ok());
  // Appending changes the file the descriptor already holds, giving 5 + 9 = 14 bytes. WriteFile on
  // an existing name puts a new file there, so the open descriptor keeps the 3 old bytes.
  host.AppendFile("/d/grows", " and more");
  host.WriteFile("/d/replaced", "new and longer");
  char buffer[32];
  size_t got = 0;
  ASSERT_TRUE(host.ReadAt(grows, 0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "start and more");
  uint64_t size = 0;
  ASSERT_TRUE(host.SeekEnd(grows, &size).ok());
  EXPECT_EQ(size, 14u);
  ASSERT_TRUE(host.ReadAt(replaced, 0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "old");
  EXPECT_EQ(host.ReadFile("/d/replaced"), "new and longer");
  // A file that is not there is made.
  host.AppendFile("/e/new", "first");
  EXPECT_EQ(host.ReadFile("/e/new"), "first");
  EXPECT_TRUE(host.IsDirectory("/e"));
}

// As a real directory, the listing is in no sorted order: here, the order
// the entries were made in.
// A FIFO or device says what it is, and keeps what is written into it; only
// such a file is opened to be written into.
TEST(MemoryHost, DevicesAreWrittenIntoAsTheyAre) {
  MemoryHost host;
  host.MakeSpecialFile("/dev/ttyS0", SpecialFileKind::kCharacterDevice);
  host.MakeSpecialFile("/dev/sock", SpecialFileKind::kSocket);
  host.WriteFile("/dev/plain", "as it was");
  HostFileInfo info;
  ASSERT_TRUE(host.GetEntryInfo(kWorkingFolder, "/dev/ttyS0", true, &info).ok());
  EXPECT_FALSE(info.is_regular);
  EXPECT_EQ(info.special, SpecialFileKind::kCharacterDevice);
  int fd = -1;
  ASSERT_TRUE(host.OpenDeviceForWriting(kWorkingFolder, "/dev/ttyS0", &fd).ok());
  ASSERT_TRUE(host.Write(fd, "ab", 2).ok());
  ASSERT_TRUE(host.Write(fd, "c", 1).ok());
  EXPECT_TRUE(host.Close(fd).ok());
  EXPECT_EQ(host.ReadFile("/dev/ttyS0"), "abc");
  // A regular file is refused, and the next check makes sure that the attempt did not truncate it.
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/plain", &fd), Errno(EEXIST));
  EXPECT_EQ(host.ReadFile("/dev/plain"), "as it was");
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev", &fd), HostError::IsADirectory());
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/none", &fd), Errno(ENOENT));
  // ENXIO is what Linux gives for opening a socket by its path.
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/sock", &fd), Errno(ENXIO));
  EXPECT_EQ(host.open_descriptors(), 0u);
}

TEST(MemoryHost, ADirectoryListsItsEntriesInTheOrderTheyWereMade) {
  MemoryHost host;
  host.WriteFile("/d/x.cfg", "1");
  host.MakeDirectory("/d/SUB");
  // Names that differ only in case are separate entries, as on a case-sensitive disk.
  host.WriteFile("/d/X.cfg", "2");
  host.WriteFile("/d/A.CFG", "3");
  host.WriteFile("/d/x.cfg", "4");  // the same entry, new bytes
  // Reads through ListDirectory, whose order is under test, and marks folders with a trailing
  // slash.
  auto names = [&] {
    std::vector<HostDirEntry> entries;
    EXPECT_TRUE(host.ListDirectory("/d", &entries).ok());
    std::vector<std::string> out;
    for (const HostDirEntry& e : entries) out.push_back(e.name + (e.is_directory ? "/" : ""));
    return out;
  };
  // x.cfg keeps the first place although it was rewritten last.
  EXPECT_EQ(names(), (std::vector<std::string>{"x.cfg", "SUB/", "X.cfg", "A.CFG"}));
  // A renamed entry is a new one; a removed one is gone.
  ASSERT_TRUE(host.Rename(kWorkingFolder, "/d/x.cfg", "/d/B.CFG").ok());
  ASSERT_TRUE(host.Remove(kWorkingFolder, "/d/X.cfg").ok());
  EXPECT_EQ(names(), (std::vector<std::string>{"SUB/", "A.CFG", "B.CFG"}));
  // Renaming an entry to its own name is no change: A.CFG does not move to the end as B.CFG did.
  ASSERT_TRUE(host.Rename(kWorkingFolder, "/d/A.CFG", "/d/A.CFG").ok());
  EXPECT_EQ(names(), (std::vector<std::string>{"SUB/", "A.CFG", "B.CFG"}));
  // List() is the sorted view, for tests.
  EXPECT_EQ(host.List("/d"), (std::vector<std::string>{"A.CFG", "B.CFG", "SUB"}));
}

// The same board in memory and on the disk: the same screen, waits and
// bulletins, byte for byte.
TEST(MemoryHost, ABoardInMemoryRunsAsOnTheDisk) {
  TestBoard disk(TestBoard::Storage::kDisk);
  TestBoard memory(TestBoard::Storage::kMemory);
  for (TestBoard* board : {&disk, &memory}) {
    // The lower-case new.txt and the NEW.TXT written below are one DOS name; the listing checked
    // later has a single entry for both.
    board->WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP",
                        "OUTFILE=C:\\BBS\\DISP\\new.txt", "DAYSOLD=14"});
    board->Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
    board->Write("c/BBS/DISP/NEW.TXT", "the old bulletin");
    // With DAYSOLD=14 and 46374 as today, the cut-off is 46374 - 14 = 46360: B.ZIP lies on it and
    // OLD.ZIP one day before it.
    board->WriteAllfiles({NewUpload("B.ZIP", 46360, "On the cut-off day"),
                          NewUpload("OLD.ZIP", 46359), NewUpload("A.ZIP", 46374, "Today")});
    ASSERT_EQ(board->Run(), 0) << board->host.output;
  }
  EXPECT_EQ(memory.host.output, disk.host.output);
  EXPECT_EQ(memory.host.waits, disk.host.waits);
  EXPECT_EQ(memory.List("c/BBS/DISP"), (std::vector<std::string>{"NEW.BBS", "NEW.RIP", "NEW.TXT"}));
  for (const char* name : {"NEW.BBS", "NEW.RIP", "NEW.TXT"}) {
    EXPECT_EQ(memory.Bulletin(name), disk.Bulletin(name)) << name;
  }
  // Two equally empty bulletins would pass the comparison above, so the content is checked as
  // well.
  EXPECT_NE(memory.Bulletin("NEW.TXT").find("A.ZIP"), std::string::npos);
  // rfind limited to position 0 is a starts-with test: the bytes written to FRESHET.RIP must open
  // the bulletin.
  EXPECT_EQ(memory.Bulletin("NEW.RIP").rfind("!|header\r\n", 0), 0u);
}

}  // namespace
}  // namespace freshet
