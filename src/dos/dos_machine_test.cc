#include "dos/dos_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "common/failure_codes.h"
#include "platform/file_system_wrapper.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

TEST(DosMachine, DriveMapProblems) {
  struct Case {
    const char* map;
    const char* problem;  // "" when the map is understood
  } cases[] = {
      {"", ""},
      {"C=/tmp", ""},
      {"c=/tmp;D=/", ""},
      {"C=/tmp;", ""},
      {"C:/tmp", "FRESHET_DRIVES: no '=' in \"C:/tmp\""},
      {"CC=/tmp", "FRESHET_DRIVES: not a drive letter in \"CC=/tmp\""},
      {"1=/tmp", "FRESHET_DRIVES: not a drive letter in \"1=/tmp\""},
      {"C=tmp", "FRESHET_DRIVES: folder not absolute in \"C=tmp\""},
      {"C=", "FRESHET_DRIVES: folder not absolute in \"C=\""},
      {"C=/a;c=/b", "FRESHET_DRIVES: drive C: mapped twice"},
      {";;", "FRESHET_DRIVES: no drive mapped"},
  };
  for (const Case& c : cases) {
    MemoryHost files;
    TestHost host(&files);
    host.env["FRESHET_DRIVES"] = c.map;
    DosMachine machine(host, host);
    EXPECT_EQ(machine.drive_map_problem(), c.problem) << c.map;
  }
}

TEST(DosMachine, CurrentDirectoryFromTheLongestMappedPrefix) {
  MemoryHost files;
  files.MakeDirectory("/board/c/bbs/wildcat");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c;D=/board/c/bbs";
  host.working_directory = "/board/c/bbs/wildcat";
  DosMachine machine(host, host);
  EXPECT_EQ(machine.current_drive(), 4);
  std::string current;
  EXPECT_EQ(machine.CurrentDirectory(0, &current), DosError::kNone);
  EXPECT_EQ(current, "WILDCAT");
  EXPECT_EQ(machine.CurrentDirectory(3, &current), DosError::kNone);
  EXPECT_EQ(current, "");
  EXPECT_EQ(machine.CurrentDirectory(5, &current), DosError::kInvalidDrive);
}

TEST(DosMachine, ResolveIgnoresCaseAndKeepsNewNames) {
  MemoryHost files;
  files.WriteFile("/board/c/Bbs/Disp/newfiles.bbs", "x");
  files.WriteFile("/board/c/Bbs/Disp/NEWFILES.BBS.old", "x");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  host.working_directory = "/board/c/Bbs";
  DosMachine machine(host, host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/newfiles.bbs");
  ASSERT_EQ(machine.Resolve("disp/NEW.BBS", &r), DosError::kNone);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/NEW.BBS");
  ASSERT_EQ(machine.Resolve("C:\\\\BBS\\.\\DISP\\..\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.host_path, "/board/c/Bbs/Disp/newfiles.bbs");
  // Never above the drive's root.
  ASSERT_EQ(machine.Resolve("C:\\..\\..\\BBS", &r), DosError::kNone);
  EXPECT_EQ(r.host_path, "/board/c/Bbs");
  EXPECT_EQ(machine.Resolve("C:\\NONE\\X.BBS", &r), DosError::kPathNotFound);
  EXPECT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS\\X", &r), DosError::kPathNotFound);
  EXPECT_EQ(machine.Resolve("E:\\X", &r), DosError::kInvalidDrive);
}

TEST(DosMachine, ExactSpellingWinsThenByteOrder) {
  MemoryHost files;
  // Made (and so listed) in an order that is not the byte order of the names.
  files.WriteFile("/board/c/x.cfg", "lower");
  files.WriteFile("/board/c/X.cfg", "mixed");
  files.WriteFile("/board/c/X.CFG", "upper");
  TestHost host(&files);
  host.env["FRESHET_DRIVES"] = "C=/board/c";
  DosMachine machine(host, host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\x.cfg", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "x.cfg");
  ASSERT_EQ(machine.Resolve("C:\\X.cfg", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "X.cfg");
  ASSERT_EQ(machine.Resolve("C:\\x.CFG", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "X.CFG");  // "X.CFG" < "X.cfg" < "x.cfg"
  EXPECT_EQ(r.host_path, "/board/c/X.CFG");
}

}  // namespace
}  // namespace freshet
