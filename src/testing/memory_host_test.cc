/*
 * Checks the in-memory file system in two ways. The first tests build a tree with path-based setup
 * calls, then make FileSystem calls on it and compare the exact errors, bytes and listings. The
 * later ones put the same tree on the real disk and in memory, make the same calls on both, and
 * compare the answers as text, so the disk itself says what is right. Descriptors opened on the
 * way are closed by hand, and several tests end by checking that none is left open.
 */
#include "testing/memory_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/folder_walk.h"
#include "testing/test_board.h"
#include "testing/test_tree.h"

namespace freshet {
namespace {

// Builds the expected error as a HostError, so that a test compares the exact errno and not just
// that a call failed.
HostError Errno(int e) {
  return HostError::FromErrno(e);
}

TEST(MemoryHost, FilesAndDirectoriesAsOnADisk) {
  MemoryHost host;
  host.WriteFile("/a/b/file.txt", "hello");
  int fd = -1;
  HostFileInfo opened;
  // A missing last name and a missing folder on the way both give ENOENT; a regular file used as a
  // folder on the way gives ENOTDIR.
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/none", &fd, &opened), Errno(ENOENT));
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/none/file.txt", &fd, &opened), Errno(ENOENT));
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/file.txt/x", &fd, &opened), Errno(ENOTDIR));
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b", &fd, &opened), Errno(EISDIR));
  host.MakeSpecialFile("/a/b/fifo");
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/a/b/fifo", &fd, &opened),
            HostError::NotRegularFile());
  int folder = -1;
  EXPECT_EQ(host.OpenFolder(kWorkingFolder, "/a/none", &folder), Errno(ENOENT));
  EXPECT_EQ(host.OpenFolder(kWorkingFolder, "/a/b/file.txt", &folder), Errno(ENOTDIR));

  HostFileInfo info;
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/a/b/file.txt", &fd, &info).ok());
  EXPECT_TRUE(info.is_regular);
  char buffer[16];
  size_t got = 0;
  // Reading 16 bytes from position 1 of the five-byte file succeeds with the four that are there:
  // a short read is no error, and got tells the length.
  ASSERT_TRUE(host.ReadAt(fd, 1, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "ello");
  // Position 5 is the end of "hello": the read succeeds with nothing, which is how a caller learns
  // that the file is over.
  ASSERT_TRUE(host.ReadAt(fd, 5, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(host.Close(fd).ok());
  EXPECT_EQ(host.Close(fd), Errno(EBADF));
  // Besides the closed file, this shows that the failed opens above left no descriptor behind.
  EXPECT_EQ(host.open_descriptors(), 0u);

  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/a", &folder).ok());
  ASSERT_TRUE(host.ListFolder(folder, &entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "b");
  EXPECT_TRUE(entries[0].is_directory);
  EXPECT_TRUE(host.Close(folder).ok());
  EXPECT_EQ(host.open_descriptors(), 0u);
}

TEST(MemoryHost, DotAndDotDotAreResolvedAsOnADisk) {
  MemoryHost host;
  // As mkdir -p makes them: b on the way too.
  host.WriteFile("/a/./b/../c//file.txt/", "bytes");
  // The path was walked piece by piece: "." stays in /a, b is made and left again by "..", the
  // double slash counts as one and the last slash is dropped, which leaves /a/c/file.txt.
  EXPECT_EQ(host.ReadFile("/a/c/file.txt"), "bytes");
  EXPECT_EQ(host.List("/a"), (std::vector<std::string>{"b", "c"}));
  // The root's ".." is the root itself, so a path cannot climb above it.
  EXPECT_EQ(host.ReadFile("/../a/c/./file.txt"), "bytes");
  int fd = -1;
  HostFileInfo info;
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/a/c/../c/file.txt", &fd, &info).ok());
  EXPECT_TRUE(host.Close(fd).ok());
}

TEST(MemoryHost, ReplacedFileStaysReadableWhileOpen) {
  MemoryHost host;
  host.WriteFile("/d/old", "old bytes");
  int reader = -1, writer = -1;
  HostFileInfo info;
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/d/old", &reader, &info).ok());
  int folder = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
  std::string temporary;
  // The name is the stem, an eight-digit counter and the suffix. The counter belongs to the host
  // and starts at 1, so a fresh host's first name is known in advance.
  ASSERT_TRUE(host.CreateTemporary(folder, ".old.", ".tmp", &temporary, &writer).ok());
  EXPECT_EQ(temporary, ".old.00000001.tmp");
  // Locked while it is open.
  bool removed = true;
  // Leaving a locked file alone counts as success; only removed tells whether it went.
  ASSERT_TRUE(host.RemoveAbandoned(folder, temporary, &removed).ok());
  EXPECT_FALSE(removed);
  ASSERT_TRUE(host.Write(writer, "new", 3).ok());
  // The descriptor remembers where the last write ended, so this one lands at offset 3 and makes
  // "new bytes".
  ASSERT_TRUE(host.Write(writer, " bytes", 6).ok());
  ASSERT_TRUE(host.Close(writer).ok());
  ASSERT_TRUE(host.Rename(folder, temporary, "old").ok());
  EXPECT_EQ(host.ReadFile("/d/old"), "new bytes");
  EXPECT_EQ(host.List("/d"), std::vector<std::string>{"old"});
  char buffer[16];
  size_t got = 0;
  // The reader was opened before the rename and holds the inode, not the name, so it still sees
  // the nine old bytes although "old" now names another file.
  ASSERT_TRUE(host.ReadAt(reader, 0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "old bytes");
  EXPECT_EQ(host.Rename(folder, "none", "old"), Errno(ENOENT));
  EXPECT_TRUE(host.Remove(folder, "old").ok());
  EXPECT_EQ(host.Remove(folder, "old"), Errno(ENOENT));
  // Remove takes away files, not folders, and says EISDIR even for a folder that is empty by now.
  EXPECT_EQ(host.Remove(kWorkingFolder, "/d"), Errno(EISDIR));
  EXPECT_TRUE(host.Close(folder).ok());
}

// Symlinks as on a disk: followed by a path, relative ones from the folder
// that holds them, absolute ones from the root; looked at as themselves by
// OpenEntry, never followed by OpenForReading.
TEST(MemoryHost, SymlinksLeadWhereTheirTextSays) {
  MemoryHost host;
  host.WriteFile("/board/c/BBS/DISP/NEW.TXT", "bulletin");
  // Taken from the link's own folder, this leads to /board/c/BBS/DISP. The path
  // /board/bbs/ALIAS/NEW.TXT below therefore crosses two links, an absolute one and then this one.
  host.MakeSymlink("DISP", "/board/c/BBS/ALIAS");
  host.MakeSymlink("/board/c/BBS", "/board/bbs");
  // From /board/c this means /board/secret, which is made only on the next line: a link's target
  // need not exist when the link is made.
  host.MakeSymlink("../secret", "/board/c/up");
  host.WriteFile("/board/secret", "secret");
  EXPECT_EQ(host.ReadFile("/board/bbs/ALIAS/NEW.TXT"), "bulletin");
  EXPECT_EQ(host.ReadFile("/board/c/up"), "secret");
  EXPECT_TRUE(host.IsDirectory("/board/bbs/ALIAS"));
  EXPECT_TRUE(host.Exists("/board/c/BBS/ALIAS"));
  int folder = -1, fd = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/board/bbs/ALIAS", &folder).ok());
  HostFileInfo info;
  // The descriptor is on DISP itself, so ".." is BBS, where DISP lies, whatever links the path
  // went through.
  ASSERT_TRUE(host.GetEntryInfo(folder, "..", false, &info).ok());
  HostFileInfo bbs;
  ASSERT_TRUE(host.Info("/board/c/BBS", false, &bbs).ok());
  EXPECT_EQ(info.identity, bbs.identity) << "\"..\" of where the link led";
  EXPECT_TRUE(host.Close(folder).ok());
  ASSERT_TRUE(host.OpenEntry(kWorkingFolder, "/board/c/up", &fd, &info).ok());
  EXPECT_TRUE(info.is_symlink);
  // A symlink has all permission bits set; the umask of 022 takes nothing from it.
  EXPECT_EQ(info.mode, 0777u);
  std::string text;
  // An empty name means the entry the descriptor is open on, so the link is read without looking
  // its name up again.
  ASSERT_TRUE(host.ReadLink(fd, "", &text).ok());
  EXPECT_EQ(text, "../secret");
  char byte;
  size_t got = 0;
  EXPECT_EQ(host.ReadAt(fd, 0, &byte, 1, &got), Errno(EBADF)) << "only to be looked at";
  EXPECT_TRUE(host.Close(fd).ok());
  // The link leads to a readable file, yet opening it fails: OpenForReading refuses a link as the
  // last name instead of following it.
  EXPECT_EQ(host.OpenForReading(kWorkingFolder, "/board/c/up", &fd, &info), Errno(ELOOP));
  EXPECT_EQ(host.ReadLink(kWorkingFolder, "/board/secret", &text), Errno(EINVAL));
  // The link names itself, so following it never arrives and the limit on links in one path ends
  // it with ELOOP.
  host.MakeSymlink("loop", "/board/loop");
  EXPECT_EQ(host.OpenFolder(kWorkingFolder, "/board/loop", &folder), Errno(ELOOP));
  EXPECT_EQ(host.open_descriptors(), 0u);
}

// Hard links are one file under two names; owners and modes are kept as a
// disk keeps them, and CopyAttributes gives them as the real host does.
TEST(MemoryHost, HardLinksOwnersAndModes) {
  MemoryHost host;
  // Set before anything is made, since the umask acts only when an inode is made: 0666 less 027 is
  // 0640 for files, 0777 less 027 is 0750 for the folder.
  host.umask = 027;
  host.WriteFile("/d/file", "bytes");
  host.MakeHardLink("/d/file", "/d/second");
  HostFileInfo first, second;
  ASSERT_TRUE(host.Info("/d/file", false, &first).ok());
  ASSERT_TRUE(host.Info("/d/second", false, &second).ok());
  EXPECT_EQ(first.identity, second.identity);
  EXPECT_EQ(first.mode, 0640u);
  EXPECT_EQ(first.owner, 1000u);
  ASSERT_TRUE(host.Info("/d", false, &first).ok());
  EXPECT_EQ(first.mode, 0750u);
  host.AppendFile("/d/second", " more");
  EXPECT_EQ(host.ReadFile("/d/file"), "bytes more");
  // This takes away one of two names. The inode stays while the other still leads to it.
  ASSERT_TRUE(host.Remove(kWorkingFolder, "/d/file").ok());
  EXPECT_EQ(host.ReadFile("/d/second"), "bytes more");

  // The old file: another owner's, with set-id bits.
  host.WriteFile("/d/old", "old");
  host.SetOwner("/d/old", 4242, 4343);
  host.SetMode("/d/old", 06755);
  // The process is first an ordinary user, who may give away neither the file nor a group that is
  // not its own, then root, who may do both.
  for (uint32_t uid : {1000u, 0u}) {
    SCOPED_TRACE(uid);
    // Has to come before CreateTemporary, because the new file belongs to whoever the process is
    // at that moment.
    host.uid = uid;
    int folder = -1, fd = -1;
    ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
    std::string name;
    ASSERT_TRUE(host.CreateTemporary(folder, ".old.", ".tmp", &name, &fd).ok());
    HostFileInfo made;
    ASSERT_TRUE(host.GetEntryInfo(folder, name, false, &made).ok());
    EXPECT_EQ(made.mode, 0640u) << "0666 less the umask";
    AttributeCopy copy;
    // A part that could not be copied does not fail the call: it returns ok, and the copy says
    // what was kept, with the reason in why.
    ASSERT_TRUE(host.CopyAttributes(folder, "old", fd, &copy).ok());
    ASSERT_TRUE(host.GetEntryInfo(folder, name, false, &made).ok());
    // Of 06755 only the low nine bits are carried over, giving 0755, for root as well.
    EXPECT_EQ(made.mode, 0755u) << "never the set-id bits";
    EXPECT_EQ(copy.owner_kept, uid == 0);
    EXPECT_EQ(copy.group_kept, uid == 0);
    EXPECT_EQ(made.owner, uid == 0 ? 4242u : 1000u);
    EXPECT_EQ(copy.why.ok(), uid == 0);
    EXPECT_TRUE(host.Close(fd).ok());
    EXPECT_TRUE(host.Remove(folder, name).ok());
    EXPECT_TRUE(host.Close(folder).ok());
  }
}

// The tree is a value: a copy of it stays as it was, a call that fails
// changes nothing, one that succeeds changes it.
TEST(MemoryHost, TheTreeIsAPlainValue) {
  MemoryHost host;
  host.WriteFile("/d/file", "bytes");
  // A copy, not a reference: tree() returns a reference to the live tree, and the comparisons
  // below would mean nothing if this followed it.
  const MemoryTree before = host.tree();
  int folder = -1;
  ASSERT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
  EXPECT_EQ(host.Rename(folder, "none", "file"), Errno(ENOENT));
  EXPECT_EQ(host.Remove(folder, "none"), Errno(ENOENT));
  // The comparison covers the counters for new inodes and entries too, so a failed call may not
  // use up a number either.
  EXPECT_EQ(host.tree(), before);
  ASSERT_TRUE(host.Rename(folder, "file", "moved").ok());
  EXPECT_NE(host.tree(), before);
  // A rename moves a name and makes no inode: the root, /d and the file are still three.
  EXPECT_EQ(before.inodes.size(), host.tree().inodes.size());
  EXPECT_TRUE(host.Close(folder).ok());
}

TEST(MemoryHost, AppendedBytesReachAnOpenDescriptorAReplacedFileDoesNot) {
  MemoryHost host;
  host.WriteFile("/d/grows", "start");
  host.WriteFile("/d/replaced", "old");
  int grows = -1, replaced = -1;
  HostFileInfo info;
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/d/grows", &grows, &info).ok());
  ASSERT_TRUE(host.OpenForReading(kWorkingFolder, "/d/replaced", &replaced, &info).ok());
  // Appending changes the inode's bytes in place, while WriteFile puts a new inode under the name.
  // The two open descriptors tell these apart.
  host.AppendFile("/d/grows", " and more");
  host.WriteFile("/d/replaced", "new and longer");
  char buffer[32];
  size_t got = 0;
  ASSERT_TRUE(host.ReadAt(grows, 0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "start and more");
  uint64_t size = 0;
  ASSERT_TRUE(host.SeekEnd(grows, &size).ok());
  // Five bytes of "start" and nine of " and more".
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
  // A regular file is refused, and the next check shows that the attempt did not empty it.
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/plain", &fd), Errno(EEXIST));
  EXPECT_EQ(host.ReadFile("/dev/plain"), "as it was");
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev", &fd), HostError::IsADirectory());
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/none", &fd), Errno(ENOENT));
  // Linux also gives ENXIO when a socket's name is opened.
  EXPECT_EQ(host.OpenDeviceForWriting(kWorkingFolder, "/dev/sock", &fd), Errno(ENXIO));
  EXPECT_EQ(host.open_descriptors(), 0u);
}

TEST(MemoryHost, ADirectoryListsItsEntriesInTheOrderTheyWereMade) {
  MemoryHost host;
  host.WriteFile("/d/x.cfg", "1");
  host.MakeDirectory("/d/SUB");
  // Names differ by case here, so this is a second entry beside x.cfg.
  host.WriteFile("/d/X.cfg", "2");
  host.WriteFile("/d/A.CFG", "3");
  host.WriteFile("/d/x.cfg", "4");  // the same entry, new bytes
  // Goes through ListFolder, since List sorts and would hide the order under test. A slash marks
  // the folders.
  auto names = [&] {
    std::vector<HostDirEntry> entries;
    int folder = -1;
    EXPECT_TRUE(host.OpenFolder(kWorkingFolder, "/d", &folder).ok());
    EXPECT_TRUE(host.ListFolder(folder, &entries).ok());
    EXPECT_TRUE(host.Close(folder).ok());
    std::vector<std::string> out;
    for (const HostDirEntry& e : entries) out.push_back(e.name + (e.is_directory ? "/" : ""));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"x.cfg", "SUB/", "X.cfg", "A.CFG"}));
  // A renamed entry is a new one; a removed one is gone.
  ASSERT_TRUE(host.Rename(kWorkingFolder, "/d/x.cfg", "/d/B.CFG").ok());
  ASSERT_TRUE(host.Remove(kWorkingFolder, "/d/X.cfg").ok());
  EXPECT_EQ(names(), (std::vector<std::string>{"SUB/", "A.CFG", "B.CFG"}));
  // Renaming an entry to its own name succeeds and changes nothing; it does not move the entry to
  // the end of the listing as a real rename does.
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
  // Both boards get exactly the same input, so any difference below comes from where the files are
  // kept.
  for (TestBoard* board : {&disk, &memory}) {
    board->WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEW.BBS /CLS", "OUTFILE=C:\\BBS\\DISP\\NEW.RIP",
                        "OUTFILE=C:\\BBS\\DISP\\new.txt", "DAYSOLD=14"});
    board->Write("c/WILDCAT/FRESHET.RIP", "!|header\r\n");
    board->Write("c/BBS/DISP/NEW.TXT", "the old bulletin");
    // With DAYSOLD=14 and today at 46374 the cut-off is 46360: B.ZIP lies exactly on it and
    // OLD.ZIP one day before.
    board->WriteAllfiles({NewUpload("B.ZIP", 46360, "On the cut-off day"),
                          NewUpload("OLD.ZIP", 46359), NewUpload("A.ZIP", 46374, "Today")});
    ASSERT_EQ(board->Run(), 0) << board->host.output;
  }
  EXPECT_EQ(memory.host.output, disk.host.output);
  EXPECT_EQ(memory.host.waits, disk.host.waits);
  // The configuration says new.txt but NEW.TXT was there already: the listing shows the old
  // spelling alone, with no second file beside it.
  EXPECT_EQ(memory.List("c/BBS/DISP"), (std::vector<std::string>{"NEW.BBS", "NEW.RIP", "NEW.TXT"}));
  for (const char* name : {"NEW.BBS", "NEW.RIP", "NEW.TXT"}) {
    EXPECT_EQ(memory.Bulletin(name), disk.Bulletin(name)) << name;
  }
  // Two empty bulletins would be equal too, so this and the next check make sure that something
  // was written, and that the RIP bulletin starts with the header file's line.
  EXPECT_NE(memory.Bulletin("NEW.TXT").find("A.ZIP"), std::string::npos);
  EXPECT_EQ(memory.Bulletin("NEW.RIP").rfind("!|header\r\n", 0), 0u);
}

// --- Against the real disk: the same tree, the same calls, the same answers.

// What a file system says of a small tree, call by call, as text.
class Transcript {
 public:
  // Keeps references only, so the tree must outlive the transcript.
  explicit Transcript(TestTree& tree) : tree_(tree), files_(tree.files()) {}

  // Builds the tree, then makes each call through files_ and adds its answer to out_, failures
  // included. Nothing here asks which host it is on, so two transcripts differ only where the
  // hosts do. It is meant for one run on an empty tree: a second would add to the same text.
  std::string Run() {
    TestTree& t = tree_;
    t.Write("file", "old bytes");
    t.Mode("file", 04640);
    // Only root may give a file to another owner. The memory host has to be told the same uid for
    // its answers to match.
    if (geteuid() == 0) t.Owner("file", 4242, 4343);
    t.Folder("folder/inner");
    t.HardLink("file", "hard");
    t.Link("folder", "relative");
    t.Link(t.Path("folder"), "absolute");
    t.Link("nowhere", "dangling");
    t.Link("loop", "loop");
    t.Fifo("fifo");

    int base = -1;
    Say("open the folder", files_.OpenFolder(kWorkingFolder, t.base(), &base));
    // One name for each case: a file, its second name, a folder, links to a folder, a link to
    // nothing, a link to itself, a FIFO, a path through a link, a missing name and a file used as
    // a folder.
    for (const char* name : {"file", "hard", "folder", "relative", "absolute", "dangling", "loop",
                             "fifo", "relative/inner", "none", "file/x"}) {
      Look(base, name);
    }
    // Which names are one file, and where ".." leads.
    Say("file and hard are one", Identity(base, "file") == Identity(base, "hard"));
    int folder = -1;
    HostFileInfo up, here;
    Say("open folder", files_.OpenFolder(base, "folder", &folder));
    Say("..", files_.GetEntryInfo(folder, "..", false, &up));
    Say(". of the base", files_.GetEntryInfo(base, ".", false, &here));
    Say(".. is the base", up.identity == here.identity);
    Close(folder);
    std::vector<HostDirEntry> entries;
    Say("list", files_.ListFolder(base, &entries));
    // The two hosts may list in different orders, and without sorting the transcripts could differ
    // by that alone.
    std::sort(entries.begin(), entries.end(),
              [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
    for (const HostDirEntry& e : entries) {
      Line("  " + e.name + (e.is_directory ? " folder" : "") + (e.is_symlink ? " link" : ""));
    }

    // A file made and put in another's place.
    int fd = -1, held = -1;
    std::string name, other;
    Say("create", files_.CreateTemporary(base, ".file.", ".tmp", &name, &fd));
    // Only the size, mode and owner are written down. The temporary name itself stays out, so the
    // hosts need not choose the same one.
    Line("  made " + Describe(base, name));
    Say("write", files_.Write(fd, "new", 3));
    AttributeCopy copy;
    Say("copy attributes", files_.CopyAttributes(base, "file", fd, &copy));
    Line("  kept owner " + std::to_string(copy.owner_kept) + " group " +
         std::to_string(copy.group_kept) + ": " + Describe(base, name));
    Say("sync", files_.Sync(fd, SyncKind::kDataAndAttributes));
    // Comes after the bytes, attributes and sync, so that "file" passes in one step from the old
    // file to a finished new one.
    Say("rename", files_.Rename(base, name, "file"));
    Close(fd);
    // The rename moved the name "file" to the new inode, while "hard" still leads to the old one:
    // "new" against "old bytes", and no longer one file.
    Line("  file " + Read(base, "file") + ", hard " + Read(base, "hard"));
    Say("file and hard are one", Identity(base, "file") == Identity(base, "hard"));
    // Only what no one holds is removed.
    Say("create", files_.CreateTemporary(base, ".x.", ".tmp", &other, &held));
    bool removed = true;
    Say("remove the held one", files_.RemoveAbandoned(base, other, &removed));
    Say("  removed", removed);
    Close(held);
    Say("remove it once let go", files_.RemoveAbandoned(base, other, &removed));
    Say("  removed", removed);
    Say("remove a folder", files_.Remove(base, "folder"));
    Say("remove nothing", files_.Remove(base, "none"));
    Say("rename nothing", files_.Rename(base, "none", "x"));
    // This has to fail, since the calls after it still use both names.
    Say("rename over a folder", files_.Rename(base, "file", "folder"));
    Say("write into a file", files_.OpenDeviceForWriting(base, "file", &fd));
    Say("write into a folder", files_.OpenDeviceForWriting(base, "folder", &fd));
    Say("sync the folder", files_.SyncFolder(base));
    Close(base);
    // Each tree has a folder of its own.
    for (size_t at = out_.find(t.base()); at != std::string::npos; at = out_.find(t.base())) {
      out_.replace(at, t.base().size(), "<base>");
    }
    return out_;
  }

 private:
  void Line(const std::string& text) { out_ += text + "\n"; }
  void Say(const std::string& what, HostError err) {
    Line(what + ": " + (err.ok() ? "ok" : err.Reason()));
  }
  void Say(const std::string& what, bool yes) { Line(what + ": " + (yes ? "yes" : "no")); }
  // A descriptor still at its starting -1 was never opened and adds no line.
  void Close(int fd) {
    if (fd >= 0) Say("close", files_.Close(fd));
  }
  static std::string Kind(const HostFileInfo& info) {
    // Mode bits go up to 07777, so four octal digits and the end mark fit.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", info.mode);
    // A nine-byte file of mode 04640 owned by 1000:1000 reads "file 9 4640 1000:1000". Folders and
    // special files get no size. A link's size is the length of its text, which the replacement of
    // the base path does not change, so the two base paths must be equally long.
    std::string kind = info.is_directory ? "folder"
                       : info.is_symlink ? "link " + std::to_string(info.size)
                       : info.is_regular ? "file " + std::to_string(info.size)
                                         : "special";
    return kind + " " + mode + " " + std::to_string(info.owner) + ":" + std::to_string(info.group);
  }
  std::string Describe(int folder, const std::string& name) {
    HostFileInfo info;
    HostError err = files_.GetEntryInfo(folder, name, false, &info);
    return err.ok() ? Kind(info) : err.Reason();
  }
  FileIdentity Identity(int folder, const std::string& name) {
    HostFileInfo info;
    // Fails the test at once on a missing entry, as two untouched identities might otherwise
    // compare equal and pass for one file.
    EXPECT_TRUE(files_.GetEntryInfo(folder, name, false, &info).ok()) << name;
    return info.identity;
  }
  std::string Read(int folder, const std::string& name) {
    int fd = -1;
    HostFileInfo info;
    HostError err = files_.OpenForReading(folder, name, &fd, &info);
    if (!err.ok()) return err.Reason();
    // Enough for the short contents used here; of a longer file only the first 32 bytes would be
    // compared.
    char bytes[32];
    size_t got = 0;
    err = files_.ReadAt(fd, 0, bytes, sizeof bytes, &got);
    files_.Close(fd);
    // The quotes keep an empty file apart from an error's text.
    return err.ok() ? "\"" + std::string(bytes, got) + "\"" : err.Reason();
  }
  // An entry as itself, through its links, as a link, read and as a folder.
  void Look(int base, const std::string& name) {
    Line(name + ":");
    int fd = -1;
    HostFileInfo info;
    HostError err = files_.OpenEntry(base, name, &fd, &info);
    Line("  entry " + (err.ok() ? Kind(info) : err.Reason()));
    // Closed without a line of its own; a descriptor left open here would show in the count at the
    // end of the test.
    if (err.ok()) files_.Close(fd);
    err = files_.GetEntryInfo(base, name, true, &info);
    Line("  through links " + (err.ok() ? Kind(info) : err.Reason()));
    std::string text;
    err = files_.ReadLink(base, name, &text);
    Line("  link text " + (err.ok() ? text : err.Reason()));
    Line("  read " + Read(base, name));
    err = files_.OpenFolder(base, name, &fd);
    Line("  as a folder " + (err.ok() ? "ok" : err.Reason()));
    if (err.ok()) files_.Close(fd);
  }

  TestTree& tree_;
  FileSystem& files_;
  std::string out_;
};

TEST(MemoryHostAgainstTheDisk, TheSameCallsGiveTheSameAnswers) {
  // The umask belongs to the whole process and shapes what the disk tree makes, so it is set
  // before the trees are built and put back before the checks. The memory host has its own copy of
  // it.
  const mode_t old_umask = umask(027);
  TestTree disk(false);
  TestTree memory(true);
  memory.memory().umask = 027;
  // Owners are part of the transcript, so the memory host must act as the same user and group as
  // this process.
  memory.memory().uid = geteuid();
  memory.memory().gid = getegid();
  const std::string on_disk = Transcript(disk).Run();
  const std::string in_memory = Transcript(memory).Run();
  umask(old_umask);
  EXPECT_EQ(in_memory, on_disk);
  // Equal transcripts could also come from two runs that failed alike. These two lines prove that
  // the disk run made the hard link and met the looping link.
  EXPECT_NE(on_disk.find("file and hard are one: yes"), std::string::npos) << on_disk;
  EXPECT_NE(on_disk.find("Too many levels of symbolic links"), std::string::npos) << on_disk;
  EXPECT_EQ(memory.memory().open_descriptors(), 0u);
}

// The walk's view of a board with links in and out of it, on both.
TEST(MemoryHostAgainstTheDisk, ABoardWithLinksRunsTheSame) {
  // Indexed by in_memory: 0 is the disk, 1 is memory.
  std::string outputs[2];
  for (bool in_memory : {false, true}) {
    TestTree tree(in_memory);
    tree.Write("c/BBS/DISP/OLD.TXT", "old");
    tree.Folder("c/WILDCAT");
    tree.Folder("elsewhere");
    tree.Link("../BBS/DISP", "c/WILDCAT/OUT");
    tree.Link(tree.Path("elsewhere"), "c/AWAY");
    FolderWalk walk(tree.files());
    std::string& out = outputs[in_memory];
    // The third path shows ".." after links: OUT leads to c/BBS/DISP, two steps up is c, AWAY
    // leads to elsewhere, and its ".." is the base folder. The second ends in a name that is not
    // there.
    for (const char* path : {"c/WILDCAT/OUT/OLD.TXT", "c/AWAY/x", "c/WILDCAT/OUT/../../AWAY/..",
                             "c/BBS/DISP/../../WILDCAT/OUT"}) {
      WalkEntry end;
      HostError err =
          walk.FollowToEntry(WalkPlace(), tree.Path(path), NameMatch::kExact, true, &end);
      std::string where = end.folder.path();
      // Cuts the base off only where the path starts with it, since each tree has its own.
      if (where.rfind(tree.base(), 0) == 0) where = "<base>" + where.substr(tree.base().size());
      out += std::string(path) + ": " + (err.ok() ? "ok" : err.Reason()) + " " + where + " " +
             end.name + " " + (end.exists ? "there" : "not there") + "\n";
    }
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  // Pins one answer in full: the walk reports the folder the link led to, c/BBS/DISP, and not the
  // path through c/WILDCAT/OUT.
  EXPECT_NE(outputs[0].find("c/WILDCAT/OUT/OLD.TXT: ok <base>/c/BBS/DISP OLD.TXT there"),
            std::string::npos)
      << outputs[0];
}

}  // namespace
}  // namespace freshet
