#include "dos/dos_machine.h"

#include <gtest/gtest.h>

#include "common/failure_codes.h"
#include "testing/test_host.h"

namespace freshet {
namespace {

TEST(DosMachine, DriveMapProblems) {
  struct Case {
    const char* map;
    bool ok;
  } cases[] = {
      {"", true},        {"C=/tmp", true},     {"c=/tmp;D=/", true}, {"C=/tmp;", true},
      {"C:/tmp", false}, {"CC=/tmp", false},   {"1=/tmp", false},    {"C=tmp", false},
      {"C=", false},     {"C=/a;c=/b", false}, {";;", false},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.env["FRESHET_DRIVES"] = c.map;
    DosMachine machine(host);
    EXPECT_EQ(machine.drive_map_problem().empty(), c.ok) << c.map;
  }
}

TEST(DosMachine, CurrentDirectoryFromTheLongestMappedPrefix) {
  TempDir dir;
  dir.MakeDir("c/bbs/wildcat");
  TestHost host;
  host.env["FRESHET_DRIVES"] = "C=" + dir.path() + "/c;D=" + dir.path() + "/c/bbs";
  host.working_directory = dir.path() + "/c/bbs/wildcat";
  DosMachine machine(host);
  EXPECT_EQ(machine.current_drive(), 4);
  std::string current;
  EXPECT_EQ(machine.CurrentDirectory(0, &current), DosError::kNone);
  EXPECT_EQ(current, "WILDCAT");
  EXPECT_EQ(machine.CurrentDirectory(3, &current), DosError::kNone);
  EXPECT_EQ(current, "");
  EXPECT_EQ(machine.CurrentDirectory(5, &current), DosError::kInvalidDrive);
}

TEST(DosMachine, ResolveIgnoresCaseAndKeepsNewNames) {
  TempDir dir;
  dir.Write("c/Bbs/Disp/newfiles.bbs", "x");
  dir.Write("c/Bbs/Disp/NEWFILES.BBS.old", "x");
  TestHost host;
  host.env["FRESHET_DRIVES"] = "C=" + dir.path() + "/c";
  host.working_directory = dir.path() + "/c/Bbs";
  DosMachine machine(host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.host_path, dir.path() + "/c/Bbs/Disp/newfiles.bbs");
  ASSERT_EQ(machine.Resolve("disp/NEW.BBS", &r), DosError::kNone);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.host_path, dir.path() + "/c/Bbs/Disp/NEW.BBS");
  ASSERT_EQ(machine.Resolve("C:\\\\BBS\\.\\DISP\\..\\DISP\\NEWFILES.BBS", &r), DosError::kNone);
  EXPECT_TRUE(r.exists);
  // Never above the drive's root.
  ASSERT_EQ(machine.Resolve("C:\\..\\..\\BBS", &r), DosError::kNone);
  EXPECT_EQ(r.host_path, dir.path() + "/c/Bbs");
  EXPECT_EQ(machine.Resolve("C:\\NONE\\X.BBS", &r), DosError::kPathNotFound);
  EXPECT_EQ(machine.Resolve("C:\\BBS\\DISP\\NEWFILES.BBS\\X", &r), DosError::kPathNotFound);
  EXPECT_EQ(machine.Resolve("E:\\X", &r), DosError::kInvalidDrive);
}

TEST(DosMachine, ExactSpellingWinsThenByteOrder) {
  TempDir dir;
  dir.Write("c/x.cfg", "lower");
  dir.Write("c/X.CFG", "upper");
  dir.Write("c/X.cfg", "mixed");
  TestHost host;
  host.env["FRESHET_DRIVES"] = "C=" + dir.path() + "/c";
  DosMachine machine(host);
  ResolvedName r;
  ASSERT_EQ(machine.Resolve("C:\\x.cfg", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "x.cfg");
  ASSERT_EQ(machine.Resolve("C:\\x.CFG", &r), DosError::kNone);
  EXPECT_EQ(r.entry_name, "X.CFG");  // "X.CFG" < "X.cfg" < "x.cfg"
}

TEST(DosMachine, ReadAheadGivesTheSameBytesAndEnd) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) data.push_back(static_cast<char>(i * 7));
  dir.Write("c/big.dat", data);
  TestHost host;
  host.env["FRESHET_DRIVES"] = "C=" + dir.path() + "/c";
  DosMachine machine(host);
  int16_t handle = 0;
  ResolvedName file;
  ASSERT_EQ(machine.Resolve("C:\\BIG.DAT", &file), DosError::kNone);
  ASSERT_EQ(machine.OpenHandle(file, "C:\\BIG.DAT", &handle), DosError::kNone);
  std::string back;
  std::vector<uint8_t> buffer(1000);
  for (;;) {
    size_t got = 0;
    ASSERT_EQ(machine.Read(handle, nullptr, buffer.data(), buffer.size(), &got), DosError::kNone);
    back.append(reinterpret_cast<char*>(buffer.data()), got);
    if (got < buffer.size()) break;
  }
  EXPECT_EQ(back, data);
  // The file grows after the end was seen: the next read sees it.
  dir.Write("c/big.dat", data + "tail");
  size_t got = 0;
  ASSERT_EQ(machine.Read(handle, nullptr, buffer.data(), buffer.size(), &got), DosError::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), got), "tail");
}

}  // namespace
}  // namespace freshet
