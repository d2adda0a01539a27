/*
 * Exercises the DOS file services against a board held in memory. A fixture lays out the files,
 * then builds the machine and the services at the first call, which leaves a test time to change
 * the environment or the working directory beforehand. Small helpers turn plain names into the
 * NUL-ended, in-and-out variables that the services take. Two tables of cases cover the path
 * search and the result codes of opening; the other tests follow the current directory, reading,
 * the handle limit, block operations and name patterns.
 */
#include "dos/dos_services.h"

#include <gtest/gtest.h>

#include "common/failure_codes.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

// A board in memory on drive C: with its working directory in C:\WILDCAT.
class DosServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixed case matters: tests ask for this file as MAKEWILD.DAT, makewild.dat and
    // makewild.DAT. The reading test relies on its length of 1000.
    files_.WriteFile("/board/c/wildcat/MakeWild.dat", std::string(1000, 'x'));
    files_.WriteFile("/board/c/wildcat/FRESHET.CFG", "OUTFILE=C:\\X.BBS\r\n");
    files_.WriteFile("/board/c/util/tool.cfg", "a");
    files_.WriteFile("/board/c/util2/only2.cfg", "b");
    files_.MakeDirectory("/board/c/wildcat/sub.dir");
    // C: is the one drive mapped, so a name on Q: leads nowhere.
    host_.env["FRESHET_DRIVES"] = "C=/board/c";
    host_.working_directory = "/board/c/wildcat";
  }
  // Builds the machine once and keeps it, so handles stay open from one call to the next. A test
  // that changes host_ does so before its first call, to have the change in place when the machine
  // is constructed.
  DosServices& Services() {
    if (!machine_) {
      machine_ = std::make_unique<DosMachine>(host_, host_);
      services_ = std::make_unique<DosServices>(*machine_);
    }
    return *services_;
  }
  int16_t Count(const std::string& name) {
    std::string pattern = name + '\0';
    // No count can be -1, so a call that left the variable alone would not pass for one that found
    // nothing.
    int16_t count = -1;
    Services().CountMatches(pattern, count);
    return count;
  }
  std::pair<int16_t, std::string> Find(const std::string& name) {
    std::string file = name + '\0';
    std::string directory(67, ' ');
    int16_t attribute = 0, rc = -1;
    Services().FindOnPath(file, attribute, directory, rc);
    // When the text fills the buffer and has no NUL, find gives npos and all 67 characters come
    // back.
    return {rc, directory.substr(0, directory.find('\0'))};
  }

  // The order matters: host_ is built on files_, the machine on host_ and the services on the
  // machine. Members are destroyed in reverse, so each goes before what it refers to.
  MemoryHost files_;
  TestHost host_{&files_};
  std::unique_ptr<DosMachine> machine_;
  std::unique_ptr<DosServices> services_;
};

TEST_F(DosServicesTest, CountMatchesIgnoresCaseAndCountsDirectories) {
  EXPECT_EQ(Count("MAKEWILD.DAT"), 1);
  EXPECT_EQ(Count("makewild.dat"), 1);
  EXPECT_EQ(Count("SUB.DIR"), 1);
  EXPECT_EQ(Count("NOSUCH.DAT"), 0);
  // FRESHET.CFG is the one match in the current directory; the .cfg files of the other directories
  // do not count.
  EXPECT_EQ(Count("*.CFG"), 1);
  EXPECT_EQ(Count("C:\\UTIL\\TOOL.CFG"), 1);
  EXPECT_EQ(Count("C:\\NOWHERE\\TOOL.CFG"), 0);
  EXPECT_EQ(Count(""), 0);
}

TEST_F(DosServicesTest, CurrentDirectoryAndDrive) {
  int16_t op = kDirGetCurrent, drive = 0, rc = -1;
  std::string path(67, ' ');
  Services().DirectoryOp(op, drive, path, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(drive, 3);
  // The text has neither drive letter nor leading backslash. Seven letters and the NUL fill
  // positions 0 to 7, so position 8 keeps its blank.
  EXPECT_EQ(path.substr(0, 8), std::string("WILDCAT") + '\0');
  EXPECT_EQ(path.size(), 67u);
  EXPECT_EQ(path[8], ' ');
}

TEST_F(DosServicesTest, WorkingDirectoryUnderNoDriveIsPathNotFound) {
  host_.working_directory = "/";
  // The low byte of 0x0100 is 0, the current drive. It must become 3 although the call fails.
  int16_t op = kDirGetCurrent, drive = 0x0100, rc = 0;
  std::string path(67, ' ');
  Services().DirectoryOp(op, drive, path, rc);
  EXPECT_EQ(rc, DosResult(DosError::kPathNotFound));
  EXPECT_EQ(drive, 0x0103);  // the high byte is left as it was
}

struct PathCase {
  const char* name;
  const char* path;  // FRESHET_PATH, nullptr = unset
  const char* file;
  int16_t rc;
  const char* directory;  // when found
};

// Each case gets a fresh fixture, so a search path set for one does not reach the next.
class FindOnPathTest : public DosServicesTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FindOnPathTest, SearchesCurrentDirectoryThenPath) {
  const PathCase& c = GetParam();
  if (c.path) host_.env["FRESHET_PATH"] = c.path;
  auto [rc, directory] = Find(c.file);
  EXPECT_EQ(rc, c.rc);
  if (rc == 0) {
    EXPECT_EQ(directory, c.directory);
  }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits. 258 is 256 + 2, file not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindOnPathTest,
    ::testing::Values(
        // In the current directory: the directory text is empty, whatever the path holds.
        PathCase{"InTheCurrentDirectoryTheDirectoryTextIsEmpty", "C:\\UTIL", "FRESHET.CFG", 0, ""},
        PathCase{"NameFoundInThePathElement", "C:\\UTIL", "TOOL.CFG", 0, "C:\\UTIL"},
        PathCase{"PathElementComesBackAsWritten", "c:\\util\\", "TOOL.CFG", 0, "c:\\util\\"},
        PathCase{"NameFoundInTheSecondPathElement", "C:\\UTIL;C:\\UTIL2\\", "ONLY2.CFG", 0,
                 "C:\\UTIL2\\"},
        // An empty element ends the search.
        PathCase{"EmptyElementEndsTheSearch", "C:\\UTIL;;C:\\UTIL2", "ONLY2.CFG", 258, ""},
        PathCase{"EmptyFirstElementEndsTheSearch", ";C:\\UTIL", "TOOL.CFG", 258, ""},
        PathCase{"EmptyPathFindsNothing", "", "TOOL.CFG", 258, ""},
        PathCase{"NoPathVariableFindsNothing", nullptr, "TOOL.CFG", 258, ""},
        PathCase{"EmptyNameIsNotFound", "C:\\UTIL", "", 258, ""},
        PathCase{"UnmappedDriveInThePathIsPassedOver", "Q:\\UTIL;C:\\UTIL", "TOOL.CFG", 0,
                 "C:\\UTIL"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(DosServicesTest, LongPathElementIsCutToTheBuffer) {
  // The element has 8 + 80 = 88 characters, 21 more than the buffer holds. The file is still
  // found, so the search must use the whole element and cut only the text it hands back.
  std::string element = "C:\\UTIL\\" + std::string(80, 'A');
  host_.env["FRESHET_PATH"] = "C:\\NONE;" + element;
  files_.WriteFile("/board/c/util/" + std::string(80, 'A') + "/X.CFG", "x");
  std::string file = std::string("X.CFG") + '\0';
  std::string directory(67, ' ');
  int16_t attribute = 0, rc = -1;
  Services().FindOnPath(file, attribute, directory, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(directory, element.substr(0, 67));  // no room for the NUL
}

TEST_F(DosServicesTest, OpenReadSizeAndClose) {
  DosServices& dos = Services();
  int16_t op = kOpenExisting, access = kShareDenyNone, attr = 0, handle = 0, rc = -1;
  std::string name = std::string("makewild.DAT") + '\0';
  dos.OpenClose(op, name, access, attr, handle, rc);
  ASSERT_EQ(rc, 0);
  std::string buffer(1280, ' ');
  int16_t read = kBlockRead, count = 1280;
  int32_t position = 0;
  dos.ReadWriteBlock(handle, read, position, buffer, count, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(count, 1000);
  EXPECT_EQ(buffer[999], 'x');
  EXPECT_EQ(buffer[1000], ' ');
  // The last read set count to 1000, so it is asked for anew. Position 0 goes on from byte 1000,
  // not from the start: the end of the file is a count of 0, not an error.
  count = 1280;
  rc = -1;
  dos.ReadWriteBlock(handle, read, position, buffer, count, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(count, 0);
  int32_t size = 0;
  rc = -1;
  dos.FileSize(handle, size, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(size, 1000);
  count = 10;
  // Of the 10 bytes asked for at 995, the file has 5.
  position = 995;
  rc = -1;
  dos.ReadWriteBlock(handle, read, position, buffer, count, rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(count, 5);
  std::string empty;
  dos.OpenClose(op, empty, access, attr, handle, rc);
  EXPECT_EQ(rc, 0);
  dos.OpenClose(op, empty, access, attr, handle, rc);
  EXPECT_EQ(rc, DosResult(DosError::kInvalidHandle));
  int16_t dos_error = 0;
  rc = 77;
  // This service reports the bare DOS error number, without the 256 added.
  dos.CloseHandle(handle, dos_error);
  EXPECT_EQ(dos_error, static_cast<int16_t>(DosError::kInvalidHandle));
  EXPECT_EQ(rc, 77);
}

struct OpenCase {
  const char* name;
  const char* file;
  int16_t operation;
  int16_t access;
  int16_t rc;
};

class OpenCloseTest : public DosServicesTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCloseTest, ResultCodes) {
  const OpenCase& c = GetParam();
  // Handle 0 lies below the first handle, 5, so it cannot pass for an open one when the open
  // fails.
  int16_t op = c.operation, access = c.access, attr = 0, handle = 0, rc = 0;
  std::string file = std::string(c.file) + '\0';
  Services().OpenClose(op, file, access, attr, handle, rc);
  EXPECT_EQ(rc, c.rc);
  // A handle comes back exactly when the file was opened.
  EXPECT_EQ(Services().machine().handles().IsOpen(handle), c.rc == 0) << handle;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCloseTest,
    ::testing::Values(
        OpenCase{"MissingFileIsFileNotFound", "NOSUCH.DAT", 0, 0,
                 DosResult(DosError::kFileNotFound)},
        OpenCase{"MissingDirectoryIsPathNotFound", "C:\\NODIR\\X.DAT", 0, 0,
                 DosResult(DosError::kPathNotFound)},
        OpenCase{"UnmappedDriveIsInvalidDrive", "Q:\\X.DAT", 0, 0,
                 DosResult(DosError::kInvalidDrive)},
        OpenCase{"DirectoryIsAccessDenied", "SUB.DIR", 0, 0, DosResult(DosError::kAccessDenied)},
        OpenCase{"OpenForReading", "FRESHET.CFG", 0, 0, 0},
        OpenCase{"OpenForReadingSharedWithEveryone", "FRESHET.CFG", 0, 64, 0},
        // Nothing is ever created or opened for writing.
        OpenCase{"CreateIsAccessDenied", "NEW.DAT", 1, 0, DosResult(DosError::kAccessDenied)},
        OpenCase{"OpenForReadingAndWritingIsAccessDenied", "FRESHET.CFG", 0, 2,
                 DosResult(DosError::kAccessDenied)},
        OpenCase{"OperationFourIsRefused", "FRESHET.CFG", 4, 0, 1},
        OpenCase{"NegativeOperationIsRefused", "FRESHET.CFG", -1, 0, 1}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(DosServicesTest, TooManyOpenFiles) {
  DosServices& dos = Services();
  int16_t rc = 0;
  // The handles are not closed, and opening the same file again takes another one, so 15 rounds
  // fill the table.
  for (int i = 0; i < FileHandles::kHandleCount; ++i) {
    int16_t op = 0, access = 0, attr = 0, handle = 0;
    std::string name = std::string("FRESHET.CFG") + '\0';
    dos.OpenClose(op, name, access, attr, handle, rc);
    ASSERT_EQ(rc, 0);
  }
  int16_t op = 0, access = 0, attr = 0, handle = 0;
  std::string name = std::string("FRESHET.CFG") + '\0';
  dos.OpenClose(op, name, access, attr, handle, rc);
  EXPECT_EQ(rc, DosResult(DosError::kTooManyOpenFiles));
}

TEST_F(DosServicesTest, BadBlockOperation) {
  int16_t handle = 5, op = 2, count = 1, rc = 0;
  int32_t position = 0;
  std::string buffer(1, ' ');
  // Handle 5 is in range but not open. The result is 3, so the operation is judged before the
  // handle; with a valid operation the handle is what fails.
  Services().ReadWriteBlock(handle, op, position, buffer, count, rc);
  EXPECT_EQ(rc, 3);
  op = 0;
  Services().ReadWriteBlock(handle, op, position, buffer, count, rc);
  EXPECT_EQ(rc, DosResult(DosError::kInvalidHandle));
}

TEST(DosNameMatches, Patterns) {
  EXPECT_TRUE(DosNameMatches("*.CFG", "freshet.cfg"));
  EXPECT_TRUE(DosNameMatches("F?ESHET.CFG", "FRESHET.CFG"));
  EXPECT_FALSE(DosNameMatches("*.CFG", "FRESHET.CFX"));
  // As in DOS, *.* also matches a name without an extension.
  EXPECT_TRUE(DosNameMatches("*.*", "README"));
  EXPECT_TRUE(DosNameMatches("freshet.cfg", "FRESHET.CFG"));
  EXPECT_FALSE(DosNameMatches("FRESHET.CFG", "FRESHET.CFG2"));
}

}  // namespace
}  // namespace freshet
