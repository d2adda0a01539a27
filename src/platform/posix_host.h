// The real host: Linux (or any POSIX system).
#ifndef FRESHET_PLATFORM_POSIX_HOST_H_
#define FRESHET_PLATFORM_POSIX_HOST_H_

#include "platform/host.h"

namespace freshet {

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;

  int OpenForReading(const std::string& path, int* fd) override;
  int CreateNew(const std::string& path, int* fd) override;
  int ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  int SeekEnd(int fd, uint64_t* size) override;
  int Write(int fd, const void* data, size_t n) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;

  int ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override;
  int GetFileInfo(const std::string& path, HostFileInfo* info) override;
  int WorkingDirectory(std::string* path) override;

  std::optional<std::string> GetEnv(const std::string& name) override;

  CivilDate Today() override;
  int64_t NowMilliseconds() override;
  void SleepMilliseconds(int64_t ms) override;

  bool OutputIsTerminal() override;
  bool InputIsTerminal() override;
  int TerminalRows() override;
  bool TerminalHasColour() override;
  void BeginScreen() override;
  void EndScreen() override;
  void WriteOutput(const std::string& bytes) override;
  bool WaitForKey(int64_t ms) override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_HOST_H_
