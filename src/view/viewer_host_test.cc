#include "view/viewer_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/posix_host.h"
#include "testing/fault_host.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

HostError Errno(int value) {
  return HostError::FromErrno(value);
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// Writes bytes as the output file at path; the first failure.
HostError WriteOutputFile(ViewerHost& viewer, const std::string& path, const std::string& bytes) {
  ViewerOutputFile file(viewer);
  HostError err = file.Open(path);
  if (err.ok()) err = file.Write(bytes);
  if (err.ok()) err = file.Commit();
  return err;
}

// Runs call, giving up (and failing) when it blocks; a call blocked on a
// FIFO is set free by opening the FIFO's other end.
template <typename T>
T WithoutBlocking(const std::string& fifo, std::function<T()> call) {
  auto running = std::async(std::launch::async, call);
  if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocks on " << fifo;
    int other = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    T result = running.get();
    if (other >= 0) close(other);
    return result;
  }
  return running.get();
}

// --- Reading.

class ViewerHostRead : public testing::Test {
 protected:
  ViewerRead Read(const std::string& path, size_t limit, std::string* bytes) {
    return viewer_.ReadWholeFile(path, limit, bytes);
  }
  TempDir folder_;
  TestHost host_;
  ViewerHost viewer_{host_};
};

TEST_F(ViewerHostRead, ReadsEveryByte) {
  std::string bytes("a\0b\r\n\xff", 6);
  std::string path = folder_.Write("X.BBS", bytes);
  std::string got;
  ViewerRead read = Read(path, 1000, &got);
  ASSERT_TRUE(read.ok()) << read.error.Reason();
  EXPECT_EQ(got, bytes);
}

TEST_F(ViewerHostRead, FailuresGiveTheReason) {
  std::string got = "left over";
  ViewerRead missing = Read(folder_.path() + "/MISSING.BBS", 1000, &got);
  EXPECT_EQ(missing.error, HostError::NoSuchFile());
  EXPECT_EQ(got, "");
  ViewerRead directory = Read(folder_.path(), 1000, &got);
  EXPECT_EQ(directory.error, HostError::IsADirectory());
  EXPECT_EQ(directory.error.Reason(), "Is a directory");
}

struct SizeCase {
  const char* name;
  off_t size;
  size_t limit;
  bool too_large;
};

class ViewerHostSizeLimit : public testing::TestWithParam<SizeCase> {};

TEST_P(ViewerHostSizeLimit, RefusesFilesAboveTheLimit) {
  const SizeCase& c = GetParam();
  TempDir folder;
  // Sparse files: any size costs nothing on the disk.
  std::string path = folder.Write("BIG.BBS", "");
  ASSERT_EQ(truncate(path.c_str(), c.size), 0) << std::strerror(errno);
  TestHost host;
  ViewerHost viewer(host);
  std::string got;
  ViewerRead read = viewer.ReadWholeFile(path, c.limit, &got);
  EXPECT_TRUE(read.error.ok()) << read.error.Reason();
  EXPECT_FALSE(read.not_regular);
  EXPECT_EQ(read.too_large, c.too_large);
  EXPECT_EQ(got.size(), c.too_large ? 0u : static_cast<size_t>(c.size));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerHostSizeLimit,
    testing::Values(SizeCase{"Empty", 0, 1000, false}, SizeCase{"BelowLimit", 999, 1000, false},
                    SizeCase{"AtLimit", 1000, 1000, false},
                    SizeCase{"OneByteAbove", 1001, 1000, true},
                    SizeCase{"SparseGibibyte", off_t{1} << 30, 64 << 20, true},
                    SizeCase{"SparseTebibyte", off_t{1} << 40, 64 << 20, true}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// A file whose size says nothing of what it holds (the files of /proc say 0)
// is held to the limit as it is read.
TEST_F(ViewerHostRead, LimitHoldsWhileReading) {
  struct stat info;
  ASSERT_EQ(stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  std::string got;
  ViewerRead small = Read("/proc/self/status", 16, &got);
  EXPECT_TRUE(small.too_large);
  EXPECT_EQ(got, "");
  ViewerRead whole = Read("/proc/self/status", 1 << 20, &got);
  EXPECT_TRUE(whole.ok());
  EXPECT_TRUE(got.starts_with("Name:")) << got.substr(0, 40);
}

TEST_F(ViewerHostRead, RefusesFifoWithoutBlocking) {
  std::string fifo = folder_.path() + "/NEWFILES.BBS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  ViewerRead read = WithoutBlocking<ViewerRead>(fifo, [&] { return Read(fifo, 1000, &got); });
  EXPECT_TRUE(read.not_regular);
  EXPECT_EQ(read.kind, SpecialFileKind::kFifo);
  EXPECT_TRUE(read.error.ok());
  EXPECT_EQ(got, "");
}

// A name whose link leads where no path does (a descriptor of a pipe, as
// /dev/stdin is): refused for what the host says it is, never read.
TEST_F(ViewerHostRead, RefusesAPipeBehindADescriptorLink) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With no writer, a read would end at once rather than hang the test.
  close(ends[1]);
  const std::string link = folder_.path() + "/stdin";
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(ends[0])).c_str(), link.c_str()), 0);
  std::string got;
  ViewerRead read = Read(link, 1000, &got);
  close(ends[0]);
  EXPECT_TRUE(read.not_regular);
  EXPECT_EQ(read.kind, SpecialFileKind::kFifo);
  EXPECT_EQ(got, "");
}

TEST_F(ViewerHostRead, RefusesDevicesWithoutReadingThem) {
  for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
    std::string got;
    ViewerRead read = Read(device, 1000, &got);
    EXPECT_TRUE(read.not_regular) << device;
    EXPECT_EQ(read.kind, SpecialFileKind::kCharacterDevice) << device;
    EXPECT_EQ(got, "");
  }
}

TEST_F(ViewerHostRead, RefusesSocket) {
  std::string path = folder_.path() + "/SOCKET.BBS";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string got;
  ViewerRead read = Read(path, 1000, &got);
  EXPECT_TRUE(read.not_regular);
  EXPECT_EQ(read.kind, SpecialFileKind::kSocket);
  close(sock);
}

// --- The lookup's calls.

TEST(ViewerHostLookup, LooksAtPathsAndFollowsThem) {
  MemoryHost memory;
  memory.WriteFile("/bbs/DISP/NEWFILES.BBS", "x");
  memory.WriteFile("/bbs/DISP/NEWFILES.RIP", "x");
  TestHost over_memory(&memory);
  ViewerHost viewer(over_memory);
  HostFileInfo info;
  EXPECT_TRUE(viewer.LookAt("/bbs/DISP/NEWFILES.BBS", &info).ok());
  EXPECT_TRUE(info.is_regular);
  EXPECT_EQ(viewer.LookAt("/bbs/DISP/newfiles.bbs", &info), HostError::NoSuchFile());
  EXPECT_EQ(viewer.LookAt("/bbs/DISP/NEWFILES.BBS/X", &info), Errno(ENOTDIR));
  WalkEntry end;
  ASSERT_TRUE(viewer.Follow("/BBS/disp/newfiles.rip", NameMatch::kIgnoringCase, true, &end).ok());
  EXPECT_TRUE(end.exists);
  EXPECT_EQ(end.folder.path(), "/bbs/DISP");
  EXPECT_EQ(end.name, "NEWFILES.RIP");
  EXPECT_EQ(viewer.Follow("/bbs/NONE/x", NameMatch::kIgnoringCase, true, &end),
            HostError::NoSuchFile());
  end = WalkEntry();
  EXPECT_EQ(memory.open_descriptors(), 0u);
}

// --- The output file, on the disk.

class ViewerHostOutput : public testing::Test {
 protected:
  void SetUp() override { saved_umask_ = umask(022); }
  void TearDown() override { umask(saved_umask_); }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }

  mode_t saved_umask_ = 0;
  TempDir folder_;
  TestHost host_;
  ViewerHost viewer_{host_};
};

TEST_F(ViewerHostOutput, ReplacesFileKeepingItsModeAndLeavesNoTemporary) {
  std::string path = folder_.Write("out.html", "old content that is longer");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(WriteOutputFile(viewer_, path, "new").ok());
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(ListNames(folder_.path()), std::vector<std::string>{"out.html"});
  EXPECT_EQ(ModeOf(path) & 07777, 0640u);
}

// A set-user-id or set-group-id bit is never given to the new file: a page
// made by a root run must not become a program that runs as its owner.
TEST_F(ViewerHostOutput, NeverKeepsSetIdBits) {
  std::string path = folder_.Write("out.html", "#!/bin/sh\n");
  ASSERT_EQ(chmod(path.c_str(), 06755), 0);
  ASSERT_NE(ModeOf(path) & S_ISUID, 0u) << "the file system keeps no set-user-id bit";
  EXPECT_TRUE(WriteOutputFile(viewer_, path, "new").ok());
  EXPECT_EQ(ModeOf(path) & 07777, 0755u);
}

TEST_F(ViewerHostOutput, KeepsOwnerAndGroupWhereItMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
  std::string path = folder_.Write("out.html", "old");
  ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
  EXPECT_TRUE(WriteOutputFile(viewer_, path, "new").ok());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
}

TEST_F(ViewerHostOutput, NewFileGetsModeOfAnyNewFile) {
  umask(027);
  ASSERT_TRUE(WriteOutputFile(viewer_, Path("new.html"), "x").ok());
  EXPECT_EQ(ModeOf(Path("new.html")) & 07777, 0640u);
}

TEST_F(ViewerHostOutput, RelativeNameIsInTheWorkingFolder) {
  std::string saved(4096, '\0');
  ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
  ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  HostError err = WriteOutputFile(viewer_, "here.html", "x");
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_TRUE(err.ok()) << err.Reason();
  EXPECT_EQ(ReadFileBytes(Path("here.html")), "x");
}

TEST_F(ViewerHostOutput, FolderThatIsNotThereFails) {
  EXPECT_EQ(WriteOutputFile(viewer_, Path("no/such/out.html"), "x"), HostError::NoSuchFile());
  EXPECT_TRUE(ListNames(folder_.path()).empty());
}

TEST_F(ViewerHostOutput, FolderIsRefused) {
  folder_.MakeDir("sub");
  ASSERT_EQ(symlink("sub", Path("link").c_str()), 0);
  for (const std::string& path :
       {Path("sub"), Path("link"), Path("sub/"), Path("sub/.."), folder_.path() + "/"}) {
    EXPECT_EQ(WriteOutputFile(viewer_, path, "x"), HostError::IsADirectory()) << path;
  }
  EXPECT_TRUE(ListNames(Path("sub")).empty());
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"link", "sub"}));
}

TEST_F(ViewerHostOutput, FileNotCommittedStaysAsItWas) {
  std::string path = folder_.Write("out.html", "old");
  {
    ViewerOutputFile file(viewer_);
    ASSERT_TRUE(file.Open(path).ok());
    ASSERT_TRUE(file.Write(std::string(100000, 'n')).ok());
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(ListNames(folder_.path()).size(), 2u);  // and its temporary file
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(ListNames(folder_.path()), std::vector<std::string>{"out.html"});
}

// The output is named by the user: a name that is a symlink to a file names
// that file, which is replaced (its mode kept); the link stays a link. So
// --output /dev/stdout, with standard output a file, replaces that file and
// never /dev/stdout itself.
TEST_F(ViewerHostOutput, SymlinkNamesTheFileItLeadsTo) {
  std::string target = folder_.Write("target.html", "target");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(symlink("target.html", Path("out.html").c_str()), 0);
  ASSERT_TRUE(WriteOutputFile(viewer_, Path("out.html"), "new").ok());
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("out.html"))));
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(ModeOf(target) & 07777, 0600u);
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"out.html", "target.html"}));
}

// What a killed viewer (or a killed freshet) left is removed, in its exact
// form only.
TEST_F(ViewerHostOutput, RemovesOnlyLeftoversOfTheExactForm) {
  folder_.Write(".out.html.Ab3dE6g8.tmp", "left by a killed run");
  folder_.Write(".out.html.tmp", "someone's");
  folder_.Write(".out.html.Ab3dE6g8.tmp.keep", "someone's");
  folder_.Write(".other.html.Ab3dE6g8.tmp", "another file's");
  ASSERT_TRUE(WriteOutputFile(viewer_, Path("out.html"), "new").ok());
  EXPECT_EQ(ListNames(folder_.path()),
            (std::vector<std::string>{".other.html.Ab3dE6g8.tmp", ".out.html.Ab3dE6g8.tmp.keep",
                                      ".out.html.tmp", "out.html"}));
}

TEST_F(ViewerHostOutput, DeviceIsWrittenIntoNotReplaced) {
  EXPECT_TRUE(WriteOutputFile(viewer_, "/dev/null", "into the void").ok());
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(WriteOutputFile(viewer_, "/dev/full", "no room"), Errno(ENOSPC));
}

TEST_F(ViewerHostOutput, FifoIsWrittenIntoNotReplaced) {
  std::string fifo = Path("out.ans");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("out.ans", Path("link.ans").c_str()), 0);
  for (const std::string& path : {fifo, Path("link.ans")}) {
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WriteOutputFile(viewer_, path, "through the pipe").ok()) << path;
    char buffer[64];
    ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "through the pipe") << path;
  }
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
  EXPECT_EQ(ListNames(folder_.path()), (std::vector<std::string>{"link.ans", "out.ans"}));
}

// Writing into a FIFO that no one reads would wait for a reader for ever.
TEST_F(ViewerHostOutput, FifoWithoutReaderFailsAtOnce) {
  std::string fifo = Path("out.ans");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  HostError err = WithoutBlocking<HostError>(
      fifo, [&] { return WriteOutputFile(viewer_, fifo, "nobody reads this"); });
  EXPECT_EQ(err, Errno(ENXIO));
  EXPECT_EQ(ListNames(folder_.path()), std::vector<std::string>{"out.ans"});
}

// Where the name turned into a regular file after it was looked at, the
// file is neither written into nor cut short.
TEST_F(ViewerHostOutput, RegularFileIsNeverOpenedToBeWrittenInto) {
  std::string path = folder_.Write("out.html", "as it was");
  int fd = -1;
  EXPECT_EQ(host_.OpenDeviceForWriting(kWorkingFolder, path, &fd), Errno(EEXIST));
  EXPECT_EQ(ReadFileBytes(path), "as it was");
  EXPECT_EQ(host_.OpenDeviceForWriting(kWorkingFolder, folder_.path(), &fd),
            HostError::IsADirectory());
}

// A child writes an output file and a signal asks it to end before the file
// is complete: the temporary file goes, the old file stays, and the child
// ends by the signal. Once as the viewer ends (the signal noted, the end by
// it after), once with a second signal while the first is still noted.
TEST_F(ViewerHostOutput, SignalRemovesTheTemporaryFile) {
  for (bool second_signal : {false, true}) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      TempDir folder;
      std::string path = folder.Write("out.html", "old");
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        InstallCleanupHandlers();
        PosixHost host;
        ViewerHost viewer(host.host());
        ViewerOutputFile file(viewer);
        if (!file.Open(path).ok() || !file.Write("half").ok()) _exit(1);
        raise(sig);
        if (second_signal) raise(sig);
        if (host.host().signals.PendingSignal() != sig) _exit(2);
        EndBySignal(host.host().signals.PendingSignal());
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ": status " << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(ListNames(folder.path()), std::vector<std::string>{"out.html"}) << sig;
      EXPECT_EQ(ReadFileBytes(path), "old");
    }
  }
}

// --- The output file, call by call.

// Every file call of writing an output file fails in turn: the old file is
// either as it was or the complete new one, no temporary file is left, no
// descriptor stays open, and every failure is reported, the folder's sync
// after the rename too.
TEST(ViewerHostOutputFaults, EveryFailureLeavesTheOldFileOrTheNewOne) {
  int64_t calls = 0;
  for (int64_t n = 1;; ++n) {
    MemoryHost memory;
    memory.WriteFile("/www/page.html", "old");
    FaultHost fault(&memory);
    fault.FailCall(n, EIO);
    HostError err;
    {
      TestHost over_fault(&fault);
      ViewerHost viewer(over_fault);
      err = WriteOutputFile(viewer, "/www/page.html", "new");
    }
    if (n > fault.call_count()) {
      ASSERT_TRUE(err.ok()) << err.Reason();
      EXPECT_EQ(memory.ReadFile("/www/page.html"), "new");
      calls = fault.call_count();
      break;
    }
    const HostCall& failed = fault.calls()[static_cast<size_t>(n - 1)];
    SCOPED_TRACE(DescribeCall(failed));
    // Some calls may fail without harm: a look that is made again, the
    // search for leftovers, a close once all is written.
    bool harmless = failed.function == "GetEntryInfo" || failed.function == "ListFolder" ||
                    failed.function == "Close";
    if (!harmless) {
      EXPECT_FALSE(err.ok());
    }
    std::string now = memory.ReadFile("/www/page.html");
    EXPECT_TRUE(now == "old" || now == "new") << now;
    EXPECT_EQ(now == "new", err.ok() || failed.function == "SyncFolder");
    EXPECT_EQ(memory.List("/www"), std::vector<std::string>{"page.html"});
    EXPECT_EQ(memory.open_descriptors(), 0u);
  }
  EXPECT_GT(calls, 5);
}

// The rename is made durable: the folder is synced after it.
TEST(ViewerHostOutputFaults, FolderIsSyncedAfterTheRename) {
  MemoryHost memory;
  memory.WriteFile("/www/page.html", "old");
  FaultHost fault(&memory);
  TestHost over_fault(&fault);
  ViewerHost viewer(over_fault);
  ASSERT_TRUE(WriteOutputFile(viewer, "/www/page.html", "new").ok());
  std::vector<std::string> order;
  for (const HostCall& call : fault.calls()) {
    if (call.function == "Sync" || call.function == "Rename" || call.function == "SyncFolder") {
      order.push_back(call.function + " " + call.path);
    }
  }
  ASSERT_EQ(order.size(), 3u);
  EXPECT_TRUE(order[0].starts_with("Sync /www/.page.html.")) << order[0];
  EXPECT_TRUE(order[1].starts_with("Rename /www/.page.html.")) << order[1];
  EXPECT_EQ(order[2], "SyncFolder /www");
}

}  // namespace
}  // namespace freshet
