/*
 * Answers the program's questions about its surroundings from plain fields that a test sets, while
 * file access goes to the real disk or to a file system the test hands in. Account lookups try the
 * test's own list first and then, on the disk, the real accounts. Taking an account or waiting for
 * a key only changes fields, which the test can read after the run. Beside the host stand a
 * temporary folder that removes itself, small readers for files and screen dumps, and a runner
 * that reduces a finished process to its output and one status number.
 */
#include "testing/test_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/folder_walk.h"
#include "platform/posix_process.h"
#include "testing/process.h"

namespace freshet {

// The base class is built before the members, so disk_ does not exist yet and the wrapper starts
// with no target. No file call may come before set_target.
TestHost::TestHost() : FileSystemWrapper(nullptr) {
  disk_ = std::make_unique<PosixFileSystem>();
  disk_accounts_ = std::make_unique<PosixAccounts>();
  set_target(disk_.get());
}

// disk_ and disk_accounts_ stay null here, which is how the methods below know that there is no
// real host to ask.
TestHost::TestHost(FileSystem* files) : FileSystemWrapper(files) {}

HostError TestHost::WorkingDirectory(std::string* path) {
  if (working_directory.empty()) {
    if (disk_) return PosixEnvironment().WorkingDirectory(path);
    *path = "/";
    return HostError();
  }
  // As the host keeps a working directory: with every symlink on its way
  // resolved, which the walk knows.
  FolderWalk walk(*target());
  // When the walk fails, for example because the folder does not exist, the path is given back as
  // the test set it and no error is reported.
  WalkPlace place;
  *path = walk.FollowToFolder(&place, working_directory, NameMatch::kExact).ok()
              ? place.path()
              : working_directory;
  return HostError();
}

std::optional<std::string> TestHost::GetEnv(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

HostError TestHost::FindAccount(const std::string& name, Account* account) {
  // The first match wins, so an account of the test hides a real one of the same name.
  for (const Account& a : accounts) {
    if (a.name == name) {
      *account = a;
      return HostError();
    }
  }
  if (disk_accounts_) return disk_accounts_->FindAccount(name, account);
  return HostError::NoSuchFile();
}

HostError TestHost::AccountOfUser(uint32_t uid, Account* account) {
  for (const Account& a : accounts) {
    if (a.uid == uid) {
      *account = a;
      return HostError();
    }
  }
  if (disk_accounts_) return disk_accounts_->AccountOfUser(uid, account);
  return HostError::NoSuchFile();
}

HostError TestHost::BecomeAccount(const Account& account) {
  became = account;
  // The last flag is true only for user id 0. Later calls of Identity() report this new identity.
  identity = {account.uid, account.gid, account.uid, account.gid, false, account.uid == 0};
  return HostError();
}

bool TestHost::WaitForKey(int64_t ms) {
  // No real time passes: waits of 500 and 250 move clock_ms on by 750, so a loop that waits for a
  // moment on this clock still gets there. False says that no key came.
  waits.push_back(ms);
  clock_ms += ms;
  return false;
}

TempDir::TempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/freshet-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write access first, for tests that take it away.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The walk opens a folder only when it moves on from it, so this must come before the
    // increment.
    if (it->is_directory(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full.string();
}

std::string TempDir::MakeDir(const std::string& relative) const {
  std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full);
  return full.string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as "", the same as an empty one; FileExists tells them
  // apart.
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symlinks, so a link whose target is gone counts as missing.
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListNames(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ignored;
  // A folder that cannot be opened gives an empty list, not an exception.
  for (const auto& e : std::filesystem::directory_iterator(path, ignored)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int CountLines(const std::string& text) {
  // A last line without a line feed is not counted: "a\nb" gives 1.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string DumpRow(const std::string& dump, int row) {
  std::istringstream in(dump);
  std::string line;
  for (int r = 1; std::getline(in, line); ++r) {
    if (r == row) return line;
  }
  return "";
}

ProcessResult RunBinary(const std::string& binary, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const std::string& cwd,
                        const std::string& fake_date) {
  ProcessSpec spec;
  spec.binary = binary;
  spec.args = args;
  spec.env = env;
  spec.cwd = cwd;
  spec.fake_date = fake_date;
  // As long as the test itself may run.
  spec.deadline_ms = 600000;
  ProcessOutcome outcome = RunProcess(spec);
  // What the program said on standard error stays in the test's log.
  std::cerr << outcome.err;
  ProcessResult result;
  result.out = std::move(outcome.out);
  // A signal is folded into the status the way a shell does it: signal 9 gives 137.
  result.status = outcome.exited ? outcome.status : 128 + outcome.signal;
  return result;
}

}  // namespace freshet
