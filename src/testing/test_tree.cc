/*
 * Builds the same files, links, modes and owners either on the disk or in a memory host, chosen
 * once at construction. Each building call turns its relative path into one under base_, acts on
 * the chosen side, and throws when a system call fails. Tests then work on the result through
 * files(), which returns the side that was built.
 */
#include "testing/test_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace freshet {
namespace {

// A call that set the tree up failed: the test cannot go on.
void Check(int result, const char* what, const std::string& path) {
  // errno is read here, so the result must come straight from the system call with no other call
  // in between.
  if (result != 0) {
    throw std::runtime_error(std::string("TestTree: ") + what + " " + path + ": " +
                             std::strerror(errno));
  }
}

}  // namespace

// The temporary folder is made on the disk in both cases, since its name serves as the base; the
// memory host needs a folder of that name of its own.
TestTree::TestTree(bool in_memory) : in_memory_(in_memory), base_(dir_.path()) {
  if (in_memory_) memory_.MakeDirectory(base_);
}

FileSystem& TestTree::files() {
  if (in_memory_) return memory_;
  return disk_;
}

void TestTree::Write(const std::string& relative, const std::string& bytes) {
  if (in_memory_) {
    memory_.WriteFile(Path(relative), bytes);
  } else {
    dir_.Write(relative, bytes);
  }
}

void TestTree::Folder(const std::string& relative) {
  if (in_memory_) {
    memory_.MakeDirectory(Path(relative));
  } else {
    dir_.MakeDir(relative);
  }
}

void TestTree::Link(const std::string& target, const std::string& relative) {
  if (in_memory_) {
    memory_.MakeSymlink(target, Path(relative));
    return;
  }
  // symlink makes no parent folders, so they are made first.
  std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
  Check(symlink(target.c_str(), Path(relative).c_str()), __func__, relative);
}

void TestTree::HardLink(const std::string& existing, const std::string& relative) {
  if (in_memory_) {
    memory_.MakeHardLink(Path(existing), Path(relative));
    return;
  }
  Check(link(Path(existing).c_str(), Path(relative).c_str()), __func__, relative);
}

void TestTree::Fifo(const std::string& relative) {
  if (in_memory_) {
    memory_.MakeSpecialFile(Path(relative), SpecialFileKind::kFifo);
    return;
  }
  // The process's umask is taken off these bits, so 0666 becomes 0644 under a umask of 022; Mode
  // sets exact bits afterwards.
  Check(mkfifo(Path(relative).c_str(), 0666), __func__, relative);
}

void TestTree::Mode(const std::string& relative, uint32_t mode) {
  if (in_memory_) {
    memory_.SetMode(Path(relative), mode);
    return;
  }
  // The flag 0 follows a symlink, so the mode of its target changes.
  Check(fchmodat(AT_FDCWD, Path(relative).c_str(), mode, 0), __func__, relative);
}

void TestTree::Owner(const std::string& relative, uint32_t owner, uint32_t group) {
  if (in_memory_) {
    memory_.SetOwner(Path(relative), owner, group);
    return;
  }
  Check(lchown(Path(relative).c_str(), owner, group), __func__, relative);
}

void TestTree::Move(const std::string& from, const std::string& to) {
  if (in_memory_) {
    // The memory host reports through its return value and not errno, so Check cannot be used
    // here.
    if (!memory_.Rename(kWorkingFolder, Path(from), Path(to)).ok()) {
      throw std::runtime_error("TestTree: Move " + from);
    }
    return;
  }
  Check(rename(Path(from).c_str(), Path(to).c_str()), "Move", from);
}

}  // namespace freshet
