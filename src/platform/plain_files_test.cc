/*
 * Checks the plain-file calls against the real system: regular files, FIFOs, devices, a socket,
 * pipes and a pseudo-terminal, with the errno values and kinds they give. Tests that create files
 * do so in a TempDir of their own. Paths whose read might block go through ReadWithoutBlocking,
 * which reads on a second thread under a time limit. Replacing writes are judged by the bytes and
 * names found in the folder after a commit, after an object goes uncommitted and after a child
 * process dies by a signal.
 */
#include "platform/plain_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "testing/test_host.h"

namespace freshet {
namespace {

TEST(PlainFiles, ReadsEveryByte) {
  TempDir folder;
  // The length is given because a plain C string would end at the NUL and leave 1 byte of the 6.
  // The CR LF pair and 0xff would show up a read that translates text.
  std::string bytes("a\0b\r\n\xff", 6);
  std::string path = folder.Write("X.BBS", bytes);
  std::string got;
  PlainFileRead read = ReadPlainFile(path, 1000, &got);
  ASSERT_TRUE(read.ok()) << ErrorText(read.error);
  EXPECT_EQ(got, bytes);
}

TEST(PlainFiles, ReadFailuresGiveTheReason) {
  TempDir folder;
  // Starts filled, so that finding it empty proves the failed read cleared it.
  std::string got = "left over";
  PlainFileRead missing = ReadPlainFile(folder.path() + "/MISSING.BBS", 1000, &got);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(ErrorText(missing.error), "No such file or directory");
  EXPECT_EQ(got, "");
  PlainFileRead directory = ReadPlainFile(folder.path(), 1000, &got);
  EXPECT_FALSE(directory.ok());
  EXPECT_EQ(directory.kind, FileKind::kDirectory);
  EXPECT_EQ(ErrorText(directory.error), "Is a directory");
}

// One file size against one limit; name becomes the ending of the generated test's name.
struct SizeCase {
  const char* name;
  off_t size;
  size_t limit;
  bool too_large;
};

class PlainFilesSizeLimit : public testing::TestWithParam<SizeCase> {};

TEST_P(PlainFilesSizeLimit, RefusesFilesAboveTheLimit) {
  const SizeCase& c = GetParam();
  TempDir folder;
  // Sparse files: any size costs nothing on the disk.
  std::string path = folder.Write("BIG.BBS", "");
  ASSERT_EQ(truncate(path.c_str(), c.size), 0) << std::strerror(errno);
  std::string got;
  PlainFileRead read = ReadPlainFile(path, c.limit, &got);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.kind, FileKind::kRegular);
  EXPECT_EQ(read.too_large, c.too_large);
  // A refused file hands over nothing, not its first limit bytes.
  EXPECT_EQ(got.size(), c.too_large ? 0u : static_cast<size_t>(c.size));
}

// The limit is inclusive: with 1000, a file of 1000 bytes passes and one of 1001 is refused. The
// last two cases set 1 GiB and 1 TiB against 64 MiB; off_t{1} makes the shift in off_t, as 1 << 40
// would overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainFilesSizeLimit,
    testing::Values(SizeCase{"Empty", 0, 1000, false}, SizeCase{"BelowLimit", 999, 1000, false},
                    SizeCase{"AtLimit", 1000, 1000, false},
                    SizeCase{"OneByteAbove", 1001, 1000, true},
                    SizeCase{"SparseGibibyte", off_t{1} << 30, 64 << 20, true},
                    SizeCase{"SparseTebibyte", off_t{1} << 40, 64 << 20, true}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A file whose size says nothing of what it holds (the files of /proc say 0)
// is held to the limit as it is read.
TEST(PlainFiles, LimitHoldsWhileReading) {
  struct stat info;
  ASSERT_EQ(stat("/proc/self/status", &info), 0);
  // Needed for the test to mean anything: with a stated size of 0, a check of the size beforehand
  // cannot refuse the file, only counting the bytes read can.
  ASSERT_EQ(info.st_size, 0);
  std::string got;
  PlainFileRead small = ReadPlainFile("/proc/self/status", 16, &got);
  EXPECT_TRUE(small.too_large);
  EXPECT_EQ(got, "");
  PlainFileRead whole = ReadPlainFile("/proc/self/status", 1 << 20, &got);
  EXPECT_TRUE(whole.ok());
  EXPECT_TRUE(got.starts_with("Name:")) << got.substr(0, 40);
}

// Reads path with the limit, giving up (and failing) if the read blocks; a
// blocked read of a FIFO is set free by opening the FIFO for writing.
PlainFileRead ReadWithoutBlocking(const std::string& path) {
  std::string got;
  // launch::async forces a thread of its own; a deferred call would never become ready in
  // wait_for. The thread fills got by reference, so got may be looked at only after get().
  auto reading = std::async(std::launch::async, [&] { return ReadPlainFile(path, 1000, &got); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading " << path << " blocks";
    // Opening and closing the write end gives a blocked reader its end of file, without which
    // get() below would hang too. O_NONBLOCK makes this open fail rather than wait when no reader
    // is there.
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  PlainFileRead read = reading.get();
  EXPECT_EQ(got, "");
  return read;
}

TEST(PlainFiles, RefusesFifoWithoutBlocking) {
  TempDir folder;
  std::string fifo = folder.path() + "/NEWFILES.BBS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PlainFileRead read = ReadWithoutBlocking(fifo);
  EXPECT_FALSE(read.ok());
  // No call failed, so error stays 0 and the refusal shows in kind alone.
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.kind, FileKind::kFifo);
}

TEST(PlainFiles, RefusesDevicesWithoutReadingThem) {
  // The first two never reach an end of file, while /dev/null would read like an empty file, so
  // only kind tells it apart.
  for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
    PlainFileRead read = ReadWithoutBlocking(device);
    EXPECT_FALSE(read.ok()) << device;
    EXPECT_EQ(read.kind, FileKind::kCharacterDevice) << device;
  }
}

TEST(PlainFiles, RefusesSocket) {
  TempDir folder;
  std::string path = folder.path() + "/SOCKET.BBS";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array, and the path must fit with its closing NUL, which the copy of
  // size() + 1 bytes includes.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  PlainFileRead read = ReadWithoutBlocking(path);
  EXPECT_EQ(read.kind, FileKind::kSocket);
  EXPECT_FALSE(read.ok());
  close(sock);
}

TEST(PlainFiles, WriteAllPassesEveryByte) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // 3002 bytes in all fit in the pipe's buffer. A much larger amount would block WriteAll, since
  // this same thread reads only afterwards.
  std::string bytes(3000, 'x');
  bytes += std::string("\0\n", 2);
  EXPECT_EQ(WriteAll(ends[1], bytes), 0);
  // The read loop ends only at end of file, which comes once no write end is open.
  close(ends[1]);
  std::string got;
  char buffer[1024];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  close(ends[0]);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(WriteAll(-1, "x"), EBADF);
}

TEST(PlainFiles, WriteReplacesFileAndLeavesNoTemporary) {
  TempDir folder;
  // Longer than the new content, so that overwriting in place without truncating would leave a
  // visible tail.
  std::string path = folder.Write("out.html", "old content that is longer");
  chmod(path.c_str(), 0640);
  EXPECT_EQ(WriteFileReplacing(path, "new"), 0);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"out.html"});
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(PlainFiles, NewFileGetsModeOfAnyNewFile) {
  TempDir folder;
  // 0666 less 027 gives the 0640 expected below. The umask belongs to the whole process, so it is
  // put back before an assertion can leave the test.
  mode_t old_mask = umask(027);
  int error = WriteFileReplacing(folder.path() + "/new.html", "x");
  umask(old_mask);
  ASSERT_EQ(error, 0);
  struct stat info;
  ASSERT_EQ(stat((folder.path() + "/new.html").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(PlainFiles, WriteIntoMissingFolderFails) {
  TempDir folder;
  EXPECT_EQ(WriteFileReplacing(folder.path() + "/no/such/out.html", "x"), ENOENT);
  EXPECT_TRUE(ListNames(folder.path()).empty());
}

TEST(PlainFiles, FileNotCommittedStaysAsItWas) {
  TempDir folder;
  std::string path = folder.Write("out.html", "old");
  {
    // The inner block ends without Commit, so the destructor has to remove the temporary file.
    PlainReplacingFile file;
    ASSERT_EQ(file.Open(path), 0);
    ASSERT_EQ(file.Write(std::string(100000, 'n')), 0);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(ListNames(folder.path()).size(), 2u);  // and its temporary file
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"out.html"});
}

// A child writes an output file and is killed by a signal before it is
// complete: the temporary file goes with it, the old file stays.
TEST(PlainFiles, TerminatingSignalRemovesTheTemporaryFile) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TempDir folder;
    std::string path = folder.Write("out.html", "old");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlainReplacingFile file;
      // The child leaves by _exit, so it neither runs destructors nor goes on with the parent's
      // tests. Status 1 means the setup failed, 2 that the signal did not end it.
      if (file.Open(path) != 0 || file.Write("half") != 0) _exit(1);
      raise(sig);
      _exit(2);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The process must die of the signal itself; a handler that cleaned up and then exited
    // normally would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"out.html"}) << sig;
    EXPECT_EQ(ReadFileBytes(path), "old");
  }
}

TEST(PlainFiles, FifoIsWrittenIntoNotReplaced) {
  TempDir folder;
  std::string fifo = folder.path() + "/out.ans";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader must exist before the write, and O_NONBLOCK lets it open without a writer. It stays
  // open so the bytes wait in the pipe until read.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteFileReplacing(fifo, "through the pipe"), 0);
  char buffer[64];
  ssize_t got = read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "through the pipe");
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"out.ans"});
}

TEST(PlainFiles, SameFile) {
  TempDir folder;
  std::string a = folder.Write("A", "a");
  std::string b = folder.Write("B", "b");
  ASSERT_EQ(link(a.c_str(), (folder.path() + "/HARD").c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), (folder.path() + "/SOFT").c_str()), 0);
  EXPECT_TRUE(IsSameFile(a, folder.path() + "/./A"));
  EXPECT_TRUE(IsSameFile(a, folder.path() + "/HARD"));
  EXPECT_TRUE(IsSameFile(folder.path() + "/SOFT", a));
  EXPECT_FALSE(IsSameFile(a, b));
  EXPECT_FALSE(IsSameFile(a, folder.path() + "/MISSING"));
}

TEST(PlainFiles, CheckPathAndListFolder) {
  TempDir folder;
  folder.Write("DISP/NEWFILES.BBS", "x");
  EXPECT_EQ(CheckPath(folder.path() + "/DISP/NEWFILES.BBS"), 0);
  // Names are matched by exact case, so the test needs a case-sensitive file system.
  EXPECT_EQ(CheckPath(folder.path() + "/DISP/newfiles.bbs"), ENOENT);
  EXPECT_EQ(CheckPath(folder.path() + "/DISP/NEWFILES.BBS/X"), ENOTDIR);
  // The old entry must be gone afterwards: the list is replaced, not added to.
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(ListFolder(folder.path() + "/DISP", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"NEWFILES.BBS"});
  EXPECT_EQ(ListFolder(folder.path() + "/NONE", &names), ENOENT);
}

TEST(PlainFiles, IsTerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(IsTerminal(ends[0]));
  close(ends[0]);
  close(ends[1]);
  // A pseudo-terminal stands in for a real one, so the test also runs without a terminal. The
  // slave side opens only after unlockpt, and O_NOCTTY keeps it from becoming the controlling
  // terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  EXPECT_TRUE(IsTerminal(slave));
  close(slave);
  close(master);
}

}  // namespace
}  // namespace freshet
