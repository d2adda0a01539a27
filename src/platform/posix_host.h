// The real host: Linux (or any POSIX system).
#ifndef FRESHET_PLATFORM_POSIX_HOST_H_
#define FRESHET_PLATFORM_POSIX_HOST_H_

#include <string>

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

// For tests: opens beneath a folder one component at a time, as on a kernel
// without openat2 (false), or with openat2 again (true).
void UseOpenat2(bool use);

// Where accounts are looked up: through the C library's name service (both
// paths ""), or in these passwd and group files. A statically linked program
// reads kPasswdFile and kGroupFile, since it cannot load the name service's
// modules (platform/account_files.h); tests set the files they wrote.
void UseAccountFiles(std::string passwd_file, std::string group_file);

class PosixHost : public Host {
 public:
  PosixHost();
  ~PosixHost() override;

  HostError OpenFolder(int base, const std::string& path, Reach reach, int* folder) override;
  HostError OpenForReading(int folder, const std::string& path, Reach reach, int* fd,
                           HostFileInfo* info) override;
  HostError OpenDeviceForWriting(int folder, const std::string& path, int* fd) override;
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override;
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override;
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override;
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override;
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override;
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override;
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override;
  HostError MappingFailure(const uint8_t* data) override;
  void Unmap(const uint8_t* data) override;
  void ReleasePages(const uint8_t* data, size_t n) override;
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd) override;
  HostError Close(int fd) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError Remove(int folder, const std::string& name) override;
  HostError SyncFolder(int folder) override;

  HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override;
  HostError GetFileInfo(const std::string& path, HostFileInfo* info) override;
  HostError WorkingDirectory(std::string* path) override;
  HostError RealPath(const std::string& path, std::string* resolved) override;

  std::optional<std::string> GetEnv(const std::string& name) override;

  ProcessIdentity Identity() override;
  HostError FindAccount(const std::string& name, Account* account) override;
  HostError AccountOfUser(uint32_t uid, Account* account) override;
  HostError BecomeAccount(const Account& account) override;

  CivilDate Today() override;
  LocalTime Now() override;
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
  HostError ErrorStreamIdentity(FileIdentity* identity) override;
  bool WaitForKey(int64_t ms) override;
  int ReadRawKey() override;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_POSIX_HOST_H_
