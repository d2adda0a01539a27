/*
 * Builds a small board on the disk or in a memory host and runs the program on it. The file calls
 * take a path relative to the board's root and go to one of the two stores by storage_, so a test
 * reads the same for both. The constructor lays down the folders, the drive map and the two data
 * files; a test then overwrites what it needs and calls Run for a run in this process, or RunReal
 * for the binary. The free functions build the expected screen rows and bulletin heads, and
 * records to put on the board.
 */
#include "testing/test_board.h"

#include <unistd.h>

#include <stdexcept>

#include "common/cp437.h"
#include "run/run_sequence.h"

namespace freshet {
namespace {

// The test host keeps working on the memory host through this pointer, so memory must outlive the
// result; TestBoard declares memory_ before host_ for that reason.
std::unique_ptr<TestHost> HostFor(TestBoard::Storage storage, MemoryHost* memory) {
  if (storage == TestBoard::Storage::kMemory) return std::make_unique<TestHost>(memory);
  return std::make_unique<TestHost>();
}

}  // namespace

TestBoard::TestBoard(Storage storage)
    : storage_(storage),
      host_(HostFor(storage, &memory_)),
      root_(storage == Storage::kMemory ? "/board" : dir.path()),
      host(*host_) {
  // MakeDir and the Write calls below depend on storage_ and root_, so they can only run here,
  // once all the members are set.
  MakeDir("c/WILDCAT");
  MakeDir("c/BBS/DISP");
  // With the root "/board" this is "C=/board/c", which puts C:\WILDCAT at /board/c/WILDCAT, the
  // folder made above.
  host.env["FRESHET_DRIVES"] = "C=" + root_ + "/c";
  host.working_directory = root_ + "/c/WILDCAT";
  MakewildSpec makewild;
  makewild.board_name = "Test Board";
  makewild.database_dir = "C:\\WILDCAT\\";
  WriteMakewild(makewild);
  // The type is spelled out to choose the overload that takes records, as a bare {} could stand
  // for either parameter.
  WriteAllfiles(std::vector<FileRecordSpec>{});
}

std::string TestBoard::HostPath(const std::string& relative) const {
  return root_ + "/c/" + relative;
}

void TestBoard::Write(const std::string& relative, const std::string& bytes) {
  if (storage_ == Storage::kMemory) {
    memory_.WriteFile(root_ + "/" + relative, bytes);
  } else {
    dir.Write(relative, bytes);
  }
}

void TestBoard::MakeDir(const std::string& relative) {
  if (storage_ == Storage::kMemory) {
    memory_.MakeDirectory(root_ + "/" + relative);
  } else {
    dir.MakeDir(relative);
  }
}

// Only relative is placed under the root. The target is stored as it is, so an absolute target has
// to contain the root already.
void TestBoard::MakeSymlink(const std::string& target, const std::string& relative) {
  if (storage_ == Storage::kMemory) {
    memory_.MakeSymlink(target, root_ + "/" + relative);
  } else if (symlink(target.c_str(), (root_ + "/" + relative).c_str()) != 0) {
    throw std::runtime_error("cannot make the symlink " + relative);
  }
}

void TestBoard::SetOwner(const std::string& relative, uint32_t owner, uint32_t group) {
  if (storage_ == Storage::kMemory) {
    memory_.SetOwner(root_ + "/" + relative, owner, group);
  } else if (lchown((root_ + "/" + relative).c_str(), owner, group) != 0) {
    throw std::runtime_error("cannot give " + relative + " to user id " + std::to_string(owner));
  }
}

bool TestBoard::Remove(const std::string& relative) {
  if (storage_ == Storage::kMemory)
    return memory_.Remove(kWorkingFolder, root_ + "/" + relative).ok();
  // Any failure of unlink gives false, which includes a path that names a folder.
  return unlink((root_ + "/" + relative).c_str()) == 0;
}

std::string TestBoard::Read(const std::string& relative) const {
  if (storage_ == Storage::kMemory) return memory_.ReadFile(root_ + "/" + relative);
  return ReadFileBytes(root_ + "/" + relative);
}

std::vector<std::string> TestBoard::List(const std::string& relative) const {
  if (storage_ == Storage::kMemory) return memory_.List(root_ + "/" + relative);
  return ListNames(root_ + "/" + relative);
}

bool TestBoard::Exists(const std::string& relative) const {
  if (storage_ == Storage::kMemory) return memory_.Exists(root_ + "/" + relative);
  return FileExists(root_ + "/" + relative);
}

void TestBoard::WriteConfig(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  // The lines "A" and "B" become "A\r\nB\r\n"; an empty list writes an empty file.
  for (const std::string& line : lines) text += line + "\r\n";
  Write("c/WILDCAT/" + name, text);
}

void TestBoard::WriteMakewild(const MakewildSpec& spec) {
  Write("c/WILDCAT/MAKEWILD.DAT", BuildMakewild(spec));
}

void TestBoard::WriteAllfiles(const AllfilesSpec& spec) {
  Write("c/WILDCAT/ALLFILES.DAT", BuildAllfiles(spec));
}

void TestBoard::WriteAllfiles(const std::vector<FileRecordSpec>& records) {
  AllfilesSpec spec;
  spec.records = records;
  WriteAllfiles(spec);
}

std::string TestBoard::Bulletin(const std::string& name) const {
  return Read("c/BBS/DISP/" + name);
}

int TestBoard::Run(const std::string& command_line) {
  // Cleared so that both hold this run alone afterwards. The host's errors, clock_ms and became
  // are not reset here and carry over to the next run.
  host.output.clear();
  host.waits.clear();
  return RunFreshet(host, command_line);
}

std::map<std::string, std::string> TestBoard::ProgramEnv() const {
  std::map<std::string, std::string> env;
  // Only these variables reach the real binary; others that a test sets in host.env affect runs in
  // this process alone. An unset one is left out, not passed as empty.
  for (const char* name : {"FRESHET_DRIVES", "FRESHET_PATH", "FRESHET_HEAP"}) {
    auto it = host.env.find(name);
    if (it != host.env.end()) env[name] = it->second;
  }
  return env;
}

std::vector<std::string> AsTheBoardsAccount(const std::vector<std::string>& args) {
  if (geteuid() != 0) return args;
  for (const std::string& arg : args) {
    // Both "--user name" and "--user=name" count as naming an account; rfind at position 0 tests
    // for the prefix.
    if (arg == "--user" || arg.rfind("--user=", 0) == 0) return args;
  }
  std::vector<std::string> told = {"--user", "root"};
  told.insert(told.end(), args.begin(), args.end());
  return told;
}

ProcessResult TestBoard::RunReal(const std::vector<std::string>& args) const {
  return RunBinary(FRESHET_BINARY, AsTheBoardsAccount(args), ProgramEnv(), host.working_directory);
}

ProcessSpec TestBoard::RealProcess(const std::vector<std::string>& args) const {
  return RealProcessAsGiven(AsTheBoardsAccount(args));
}

ProcessSpec TestBoard::RealProcessAsGiven(const std::vector<std::string>& args) const {
  // The fields not set here keep the defaults of ProcessSpec, and the caller may change the copy
  // it gets before starting it.
  ProcessSpec spec;
  spec.binary = FRESHET_BINARY;
  spec.args = args;
  spec.env = ProgramEnv();
  spec.cwd = host.working_directory;
  return spec;
}

std::string FramedRow(const std::string& text) {
  // Columns count from 1, with the frame's sides at 1 and 79. For "ABCD" the text starts at column
  // 38 and ends at 41 (used), with 36 blanks before it and 37 after. The size is taken before the
  // change to UTF-8, while one byte is still one cell.
  int column = 40 - static_cast<int>(text.size() / 2);
  int used = column - 1 + static_cast<int>(text.size());
  return "\u2551" + std::string(column - 2, ' ') + Cp437ToUtf8(text) + std::string(78 - used, ' ') +
         "\u2551";
}

std::vector<std::string> PlainBulletinHeadLines(const std::string& since) {
  // The rule is as wide as "Test Board" with a blank on each side, 10 + 2, so it must change along
  // with the board's name.
  const std::string rule(12, '\xCD'), indent(34, ' ');
  const std::string header = "Listing Of Files Uploaded Since " + since;
  // The header is 32 characters without a date, which gives a margin of 24; a date of 8 characters
  // makes it 40 and the margin 20. The blank after "Since" counts even when since is empty.
  const std::string margin(40 - header.size() / 2, ' ');
  return {indent + "\xC9" + rule + "\xBB",
          indent + "\xBA Test Board \xBA",
          indent + "\xC8" + rule + "\xBC",
          " ",
          margin + header,
          margin + std::string(header.size(), '\xCD'),
          " "};
}

std::string PlainBulletinHead(const std::string& since) {
  std::string head;
  for (const std::string& line : PlainBulletinHeadLines(since)) head += line + "\r\n";
  return head;
}

FileRecordSpec NewUpload(const std::string& name, uint16_t day, const std::string& description) {
  FileRecordSpec r;
  r.name = name;
  r.upload_day = day;
  r.description = description;
  r.size = 1000;
  r.downloads = 3;
  r.area = 1;
  return r;
}

}  // namespace freshet
