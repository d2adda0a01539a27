// The real host: Linux (or any POSIX system).
#ifndef FRESHET_PLATFORM_POSIX_HOST_H_
#define FRESHET_PLATFORM_POSIX_HOST_H_

#include "platform/host.h"

namespace freshet {

// Makes every signal that would end the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE) a request to end the run
// along its normal path (PendingSignal), and SIGXFSZ a write that fails.
// Process-wide: the program calls it once at start; tests do not.
void InstallCleanupHandlers();

// Ends the process by the signal that asked it to end, as it would have
// ended without a handler; after the run has cleaned up.
[[noreturn]] void EndBySignal(int sig);

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;

  HostError OpenForReading(const std::string& path, int* fd, HostFileInfo* info) override;
  HostError CreateTemporary(const std::string& directory, const std::string& stem,
                            const std::string& suffix, std::string* path, int* fd) override;
  HostError RemoveAbandoned(const std::string& path, bool* removed) override;
  HostError CopyAttributes(const std::string& from_path, int fd) override;
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t* data) override;
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t* data, size_t n) override;
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd) override;
  HostError Close(int fd) override;
  HostError Rename(const std::string& from, const std::string& to) override;
  HostError Remove(const std::string& path) override;
  HostError SyncDirectory(const std::string& path) override;

  HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override;
  HostError GetFileInfo(const std::string& path, HostFileInfo* info) override;
  HostError WorkingDirectory(std::string* path) override;
  HostError RealPath(const std::string& path, std::string* resolved) override;

  std::optional<std::string> GetEnv(const std::string& name) override;

  CivilDate Today() override;
  int64_t NowMilliseconds() override;
  void SleepMilliseconds(int64_t ms) override;

  int PendingSignal() override;

  bool OutputIsTerminal() override;
  bool InputIsTerminal() override;
  int TerminalRows() override;
  int TerminalColumns() override;
  void BeginScreen(bool drawing) override;
  void EndScreen() override;
  HostError WriteOutput(const std::string& bytes) override;
  void WriteError(const std::string& text) override;
  bool WaitForKey(int64_t ms) override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_HOST_H_
