#include "testing/test_board.h"

#include "run/run_sequence.h"

namespace freshet {

TestBoard::TestBoard() {
  dir.MakeDir("c/WILDCAT");
  dir.MakeDir("c/BBS/DISP");
  host.env["FRESHET_DRIVES"] = "C=" + dir.path() + "/c";
  host.working_directory = dir.path() + "/c/WILDCAT";
  MakewildSpec makewild;
  makewild.board_name = "Test Board";
  makewild.database_dir = "C:\\WILDCAT\\";
  WriteMakewild(makewild);
  WriteAllfiles(std::vector<FileRecordSpec>{});
}

std::string TestBoard::HostPath(const std::string& relative) const {
  return dir.path() + "/c/" + relative;
}

void TestBoard::WriteConfig(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  dir.Write("c/WILDCAT/" + name, text);
}

void TestBoard::WriteMakewild(const MakewildSpec& spec) {
  dir.Write("c/WILDCAT/MAKEWILD.DAT", BuildMakewild(spec));
}

void TestBoard::WriteAllfiles(const AllfilesSpec& spec) {
  dir.Write("c/WILDCAT/ALLFILES.DAT", BuildAllfiles(spec));
}

void TestBoard::WriteAllfiles(const std::vector<FileRecordSpec>& records) {
  AllfilesSpec spec;
  spec.records = records;
  WriteAllfiles(spec);
}

std::string TestBoard::Bulletin(const std::string& name) const {
  return ReadFileBytes(HostPath("BBS/DISP/" + name));
}

int TestBoard::Run(const std::string& command_line) {
  host.output.clear();
  host.waits.clear();
  return RunFreshet(host, command_line);
}

ProcessResult TestBoard::RunReal(const std::vector<std::string>& args) const {
  std::map<std::string, std::string> env;
  for (const char* name : {"FRESHET_DRIVES", "FRESHET_PATH", "FRESHET_HEAP"}) {
    auto it = host.env.find(name);
    if (it != host.env.end()) env[name] = it->second;
  }
  return RunBinary(FRESHET_BINARY, args, env, host.working_directory);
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
