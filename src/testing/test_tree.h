// A small tree of files at one absolute path, on the disk (a temporary
// folder) or in a MemoryHost, built by the same calls: so that one test runs
// on both, and the memory host can be held against the real disk.
#ifndef FRESHET_TESTING_TEST_TREE_H_
#define FRESHET_TESTING_TEST_TREE_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/posix_file_system.h"
#include "testing/memory_host.h"
#include "testing/test_host.h"

namespace freshet {

class TestTree {
 public:
  explicit TestTree(bool in_memory);

  bool in_memory() const { return in_memory_; }
  // The host the tree is on, and the memory host (whether used or not).
  FileSystem& files();
  MemoryHost& memory() { return memory_; }
  // The tree's folder, the same absolute path on both.
  const std::string& base() const { return base_; }
  std::string Path(const std::string& relative) const { return base_ + "/" + relative; }

  // Parents are made as needed. Each throws when it cannot be done.
  void Write(const std::string& relative, const std::string& bytes);
  void Folder(const std::string& relative);
  void Link(const std::string& target, const std::string& relative);
  void HardLink(const std::string& existing, const std::string& relative);
  void Fifo(const std::string& relative);
  // Of a file or a folder.
  void Mode(const std::string& relative, uint32_t mode);
  // Of the entry itself, a symlink too.
  void Owner(const std::string& relative, uint32_t owner, uint32_t group);
  void Move(const std::string& from, const std::string& to);

 private:
  bool in_memory_;
  TempDir dir_;
  std::string base_;
  PosixFileSystem disk_;
  MemoryHost memory_;
};

}  // namespace freshet

#endif  // FRESHET_TESTING_TEST_TREE_H_
