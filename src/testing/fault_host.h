// A host that makes one chosen call of the host it wraps fail.
//
// It wraps any host (the real disk through a TestHost, or a MemoryHost),
// counts the file and directory calls of the program (open, the walk's
// opens of each folder and link on a path, read, a link's text, seek,
// write, rename, the removal of a left-over temporary file, close, the
// directory searches and the switch to the board's account) with one
// running counter over all of them, makes call number N fail with a chosen
// errno value, and records every call with what it was made on, so that a
// test can say which call failed and what the program was doing then.
// Remove is neither counted nor failed: it is how the program's own
// temporary file is cleaned up after a failure.
#ifndef FRESHET_TESTING_FAULT_HOST_H_
#define FRESHET_TESTING_FAULT_HOST_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/host.h"

namespace freshet {

enum class HostCallKind {
  kOpen,
  kRead,
  kSeek,
  kWrite,
  kRename,
  kRemove,
  kClose,
  kDirectorySearch,
  kIdentity
};

struct HostCall {
  int64_t number = 0;    // 1-based, over every counted call
  std::string function;  // "OpenForReading", "ReadAt", ...
  HostCallKind kind = HostCallKind::kOpen;
  std::string path;  // the path named, or the path of the file or folder behind fd
  int fd = -1;
  uint64_t position = 0;  // ReadAt only
  size_t bytes = 0;       // asked for (ReadAt) or given (Write)
  size_t got = 0;         // what a ReadAt gave back
  HostError result;       // what the call returned
  bool faulted = false;
};

const char* HostCallKindName(HostCallKind kind);
// "#12 ReadAt fd 7 (/tmp/.../ALLFILES.DAT) at 0 -> EIO (faulted)".
std::string DescribeCall(const HostCall& call);

class FaultHost : public FileSystemWrapper, public Accounts {
 public:
  // Over the files and accounts of base; the rest of base as it is.
  explicit FaultHost(const Host& base)
      : FileSystemWrapper(&base.files), accounts_(&base.accounts), base_(base) {}
  // Over a file system alone (a TestHost over it gives the rest).
  explicit FaultHost(FileSystem* files) : FileSystemWrapper(files) {}

  // The whole host, for a run: base with these files and accounts. Only for
  // a fault host made over a whole host.
  Host host() {
    return {*this,         *this,         base_->clock, base_->terminal, base_->environment,
            base_->errors, base_->signals};
  }
  operator Host() { return host(); }

  // Call number n (1-based) fails with err; n = 0 makes no call fail.
  void FailCall(int64_t n, int err) {
    fail_at_ = n;
    fail_error_ = HostError::FromErrno(err);
  }

  int64_t call_count() const { return static_cast<int64_t>(calls_.size()); }
  const std::vector<HostCall>& calls() const { return calls_; }
  // Descriptors opened through this host and not closed since.
  std::vector<int> OpenDescriptors() const;

  HostError OpenFolder(int base, const std::string& path, int* folder) override;
  HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) override;
  HostError ReadLink(int folder, const std::string& name, std::string* text) override;
  HostError OpenForReading(int folder, const std::string& name, int* fd,
                           HostFileInfo* info) override;
  HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) override;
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
  HostError SeekEnd(int fd, uint64_t* size) override;
  HostError Write(int fd, const void* data, size_t n) override;
  HostError Sync(int fd, SyncKind kind) override;
  // A failed close still releases the descriptor, as close(2) does on
  // Linux whatever it reports; only the error is what the program sees.
  HostError Close(int fd) override;
  HostError Rename(int folder, const std::string& from, const std::string& to) override;
  HostError SyncFolder(int folder) override;
  ProcessIdentity Identity() override { return accounts_->Identity(); }
  HostError FindAccount(const std::string& name, Account* account) override {
    return accounts_->FindAccount(name, account);
  }
  HostError AccountOfUser(uint32_t uid, Account* account) override {
    return accounts_->AccountOfUser(uid, account);
  }
  HostError BecomeAccount(const Account& account) override;

 private:
  // Records the call; true when this one is to fail.
  bool Begin(const char* function, HostCallKind kind, const std::string& path, int fd,
             uint64_t position = 0, size_t bytes = 0);
  HostError Finish(HostError result);
  std::string PathOf(int fd) const;
  // The path of name in a folder, as far as this host saw the folder opened.
  std::string PathIn(int folder, const std::string& name) const;

  Accounts* accounts_ = nullptr;
  std::optional<Host> base_;
  int64_t fail_at_ = 0;
  HostError fail_error_;
  std::vector<HostCall> calls_;
  std::map<int, std::string> open_files_;
  std::map<const uint8_t*, int> mapped_;
};

}  // namespace freshet

#endif  // FRESHET_TESTING_FAULT_HOST_H_
