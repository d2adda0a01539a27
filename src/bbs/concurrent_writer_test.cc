// The board keeps writing its file database while the program scans it.
//
// Another process appends records to ALLFILES.DAT and truncates it, over and
// over, while the real binary reads it. The file the program sees may then
// end in the middle of a record, lose its header or grow under it; whatever
// it sees, the run must end by itself with status 0 and the completion
// screen, or status 1 and a report, and never leave a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "board_writer/board_writer.h"
#include "common/cp437.h"
#include "testing/test_board.h"

namespace freshet {
namespace {

constexpr int kRuns = 20;
constexpr int kRecords = 30000;
constexpr uint16_t kRecordLength = 256;
// One record in this many is listed; the others are marked deleted, so the
// scan walks the whole file without filling the store.
constexpr int kListedEvery = 10;
constexpr int kAppendBatch = 400;
const char kTimeoutSeconds[] = "60";
const char kTimeoutProgram[] = "/usr/bin/timeout";

std::string Record(int k) {
  const std::string number = std::to_string(k);
  FileRecordSpec r = NewUpload("F" + number + ".ZIP", kTestToday,
                               "Upload number " + number + " of the busy board");
  if (k % kListedEvery != 0) r.status = 1;
  return EncodeFileRecord(r, kRecordLength);
}

// A small random-number generator of the writer's own: the child must not
// touch anything that another thread of the test might hold.
uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return *state >> 8;
}

// The writer: appends batches of records, now and then cuts the file short
// at a random length in its second half (mostly in the middle of a record),
// and rarely anywhere at all, into the header or to nothing (rewriting the
// header after half of those). Runs until it is killed.
[[noreturn]] void WriteForever(const std::string& path, const std::string& header,
                               const std::string& batch, uint32_t seed) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) _exit(2);
  uint32_t random = seed;
  const off_t most = static_cast<off_t>(kRecordLength) * (kRecords + kRecords / 3);
  for (;;) {
    struct stat st;
    if (fstat(fd, &st) != 0) _exit(3);
    uint32_t size = static_cast<uint32_t>(st.st_size);
    uint32_t choice = NextRandom(&random) % 1024;
    if (choice < 2) {
      off_t cut = static_cast<off_t>(NextRandom(&random) % (size + 1));
      if (ftruncate(fd, cut) != 0) _exit(4);
      if (cut < static_cast<off_t>(header.size()) && NextRandom(&random) % 2 == 0) {
        if (ftruncate(fd, 0) != 0 || write(fd, header.data(), header.size()) < 0) _exit(5);
      }
    } else if (choice < 40) {
      off_t cut = static_cast<off_t>(size / 2 + NextRandom(&random) % (size / 2 + 1));
      if (ftruncate(fd, cut) != 0) _exit(4);
    } else if (st.st_size < most) {
      if (write(fd, batch.data(), batch.size()) < 0) _exit(6);
    } else if (ftruncate(fd, static_cast<off_t>(kRecordLength) * kRecords) != 0) {
      _exit(7);
    }
    usleep(50);
  }
}

std::string Inside(const std::string& row) {
  // The row between its frame borders, without trailing blanks.
  std::string text = row;
  const std::string border = Cp437ToUtf8(std::string(1, kVertical));
  if (text.rfind(border, 0) == 0) text.erase(0, border.size());
  if (text.size() >= border.size() &&
      text.compare(text.size() - border.size(), border.size(), border) == 0) {
    text.erase(text.size() - border.size());
  }
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

TEST(ConcurrentWriter, ScanWhileTheFileGrowsAndShrinks) {
  ASSERT_EQ(access(kTimeoutProgram, X_OK), 0) << "needs " << kTimeoutProgram;
  const std::string header = EncodeAllfilesHeader(kRecordLength, kRecordLength);
  std::string batch;
  for (int k = 0; k < kAppendBatch; ++k) batch += Record(k);
  std::string database = header;
  for (int k = 1; k <= kRecords; ++k) database += Record(k);

  int completed = 0, reported = 0, changed_under_scan = 0;
  for (int run = 0; run < kRuns; ++run) {
    TestBoard board;
    board.WriteConfig({"OUTFILE=C:\\BBS\\DISP\\NEWFILES.TXT"});
    std::string path = board.dir.Write("c/WILDCAT/ALLFILES.DAT", database);

    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) WriteForever(path, header, batch, 7919u * static_cast<uint32_t>(run + 1));

    // timeout(1) kills the program if it has not ended within the minute;
    // its status is then 137.
    std::vector<std::string> args = {"-s", "KILL", kTimeoutSeconds, FRESHET_BINARY};
    for (const std::string& arg : AsTheBoardsAccount({})) args.push_back(arg);
    ProcessResult real =
        RunBinary(kTimeoutProgram, args, board.ProgramEnv(), board.host.working_directory);
    kill(writer, SIGKILL);
    int wstatus = 0;
    waitpid(writer, &wstatus, 0);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL)
        << "run " << run << ": the writer stopped by itself (" << wstatus << ")";

    ASSERT_TRUE(real.status == 0 || real.status == 1)
        << "run " << run << ": status " << real.status << (real.status == 137 ? " (hung)" : "")
        << "\n"
        << real.out;
    EXPECT_EQ(std::count(real.out.begin(), real.out.end(), '\n'), 25) << real.out;
    std::string row12 = Inside(DumpRow(real.out, 12));
    std::string row20 = Inside(DumpRow(real.out, 20));
    std::string row22 = Inside(DumpRow(real.out, 22));
    if (real.status == 0) {
      ++completed;
      std::string bulletin = ReadFileBytes(board.HostPath("BBS/DISP/NEWFILES.TXT"));
      size_t entries = 0;
      for (size_t at = bulletin.find("Size:"); at != std::string::npos;
           at = bulletin.find("Size:", at + 1)) {
        ++entries;
      }
      if (entries != kRecords / kListedEvery) ++changed_under_scan;
      EXPECT_EQ(row12, "Output file is complete.") << real.out;
      EXPECT_EQ(row20, "") << real.out;
      EXPECT_NE(bulletin.find("Listing Of Files"), std::string::npos);
    } else {
      ++reported;
      bool result_code = row22.rfind("ECode error:", 0) == 0;
      bool fatal = row22 == ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<" && !row20.empty();
      EXPECT_TRUE(result_code || fatal) << "run " << run << ": no report\n" << real.out;
      EXPECT_NE(row12, "Output file is complete.") << real.out;
    }
    EXPECT_EQ(ListNames(board.HostPath("BBS/DISP")), real.status == 0
                                                         ? std::vector<std::string>{"NEWFILES.TXT"}
                                                         : std::vector<std::string>{})
        << "run " << run;
  }
  // The writer did change the file under the scans.
  EXPECT_GT(changed_under_scan + reported, 0);
  std::cout << "concurrent writer: " << kRuns << " runs, " << completed << " complete, " << reported
            << " ended in a report, " << changed_under_scan
            << " listed a file that changed under them\n";
}

}  // namespace
}  // namespace freshet
