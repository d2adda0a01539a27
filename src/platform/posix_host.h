// The real host: Linux (or any POSIX system).
#ifndef FRESHET_PLATFORM_POSIX_HOST_H_
#define FRESHET_PLATFORM_POSIX_HOST_H_

#include "platform/host.h"

namespace freshet {

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files of
// bulletins not yet complete and restore the terminal before the process
// ends. Process-wide: the program calls it once at start; tests do not.
void InstallCleanupHandlers();

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;

  HostError OpenForReading(const std::string& path, int* fd) override;
  HostError CreateNew(const std::string& path, int* fd) override;
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd) override;
  HostError Close(int fd) override;
  HostError Rename(const std::string& from, const std::string& to) override;
  HostError Remove(const std::string& path) override;

  HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override;
  HostError GetFileInfo(const std::string& path, HostFileInfo* info) override;
  HostError WorkingDirectory(std::string* path) override;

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
