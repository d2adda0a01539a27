// A host that forwards every call to another host.
//
// A test host overrides only the calls it changes and leaves the rest to the
// host it wraps, so that its changes combine with any host underneath: a
// fault host over the real disk, or over a host that keeps its files in
// memory.
#ifndef FRESHET_PLATFORM_HOST_WRAPPER_H_
#define FRESHET_PLATFORM_HOST_WRAPPER_H_

#include "platform/host.h"

namespace freshet {

// Every call goes to target_ with its arguments unchanged, and its result comes back as it is.
// Host's calls are pure virtual, so one added there must be forwarded here too, or this class
// becomes abstract and cannot be created. An override is seen only by callers that come through
// the wrapper: when the target calls one of its own methods, that call does not come back up here.
class HostWrapper : public Host {
 public:
  // The target is borrowed: it must not be null and must outlive the wrapper, which never deletes
  // it.
  explicit HostWrapper(Host* target) : target_(target) {}

  // The descriptor is the target's own number. An override that hands out numbers of its own must
  // also override the calls that take a folder, and Close, or the target will get numbers it never
  // gave.
  HostError OpenFolder(int base, const std::string& path, Reach reach, int* folder) override {
    return target_->OpenFolder(base, path, reach, folder);
  }
  HostError OpenForReading(int folder, const std::string& path, Reach reach, int* fd,
                           HostFileInfo* info) override {
    // The same holds for file descriptors, which come back through ReadAt, MapForReading, SeekEnd
    // and Close.
    return target_->OpenForReading(folder, path, reach, fd, info);
  }
  HostError OpenDeviceForWriting(int folder, const std::string& path, int* fd) override {
    return target_->OpenDeviceForWriting(folder, path, fd);
  }
  // GetFileInfo answers a similar question by path, so an override that changes what a file looks
  // like may need both.
  HostError GetEntryInfo(int folder, const std::string& name, bool follow_link,
                         HostFileInfo* info) override {
    return target_->GetEntryInfo(folder, name, follow_link, info);
  }
  HostError ListFolder(int folder, std::vector<HostDirEntry>* entries) override {
    return target_->ListFolder(folder, entries);
  }
  HostError CreateTemporary(int folder, const std::string& stem, const std::string& suffix,
                            std::string* name, int* fd) override {
    return target_->CreateTemporary(folder, stem, suffix, name, fd);
  }
  HostError RemoveAbandoned(int folder, const std::string& name, bool* removed) override {
    return target_->RemoveAbandoned(folder, name, removed);
  }
  HostError CopyAttributes(int folder, const std::string& name, int fd,
                           AttributeCopy* copy) override {
    return target_->CopyAttributes(folder, name, fd, copy);
  }
  // A file's bytes can be had here or through MapForReading. A fault put into one of them alone is
  // not met by a reader that uses the other.
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override {
    return target_->ReadAt(fd, pos, buffer, n, got);
  }
  // The pointer is the key to the mapping: MappingFailure and Unmap take it back, so an override
  // that supplies its own memory has to answer those and ReleasePages as well.
  HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) override {
    return target_->MapForReading(fd, pos, n, data);
  }
  HostError MappingFailure(const uint8_t* data) override { return target_->MappingFailure(data); }
  void Unmap(const uint8_t* data) override { target_->Unmap(data); }
  void ReleasePages(const uint8_t* data, size_t n) override { target_->ReleasePages(data, n); }
  HostError SeekEnd(int fd, uint64_t* size) override { return target_->SeekEnd(fd, size); }
  HostError Write(int fd, const void* data, size_t n) override {
    return target_->Write(fd, data, n);
  }
  HostError Sync(int fd) override { return target_->Sync(fd); }
  HostError Close(int fd) override { return target_->Close(fd); }
  HostError Rename(int folder, const std::string& from, const std::string& to) override {
    return target_->Rename(folder, from, to);
  }
  HostError Remove(int folder, const std::string& name) override {
    return target_->Remove(folder, name);
  }
  HostError SyncFolder(int folder) override { return target_->SyncFolder(folder); }

  // Lists by path where ListFolder lists by descriptor; overriding one leaves the other as the
  // target has it.
  HostError ListDirectory(const std::string& path, std::vector<HostDirEntry>* entries) override {
    return target_->ListDirectory(path, entries);
  }
  HostError GetFileInfo(const std::string& path, HostFileInfo* info) override {
    return target_->GetFileInfo(path, info);
  }
  HostError WorkingDirectory(std::string* path) override { return target_->WorkingDirectory(path); }
  HostError RealPath(const std::string& path, std::string* resolved) override {
    return target_->RealPath(path, resolved);
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    return target_->GetEnv(name);
  }

  ProcessIdentity Identity() override { return target_->Identity(); }
  HostError FindAccount(const std::string& name, Account* account) override {
    return target_->FindAccount(name, account);
  }
  HostError AccountOfUser(uint32_t uid, Account* account) override {
    return target_->AccountOfUser(uid, account);
  }
  // Acts on whatever the target acts on: over a real host, the test's own process loses its rights
  // for good.
  HostError BecomeAccount(const Account& account) override {
    return target_->BecomeAccount(account);
  }

  CivilDate Today() override { return target_->Today(); }
  LocalTime Now() override { return target_->Now(); }
  // A test clock needs this and SleepMilliseconds together: with only one overridden, a sleep
  // either really waits or does not move the time that is read here.
  int64_t NowMilliseconds() override { return target_->NowMilliseconds(); }
  void SleepMilliseconds(int64_t ms) override { target_->SleepMilliseconds(ms); }

  // Overriding this changes only what the caller is told; the target's file calls still go by the
  // target's own state and do not start failing with EINTR.
  int PendingSignal() override { return target_->PendingSignal(); }

  bool OutputIsTerminal() override { return target_->OutputIsTerminal(); }
  bool InputIsTerminal() override { return target_->InputIsTerminal(); }
  int TerminalRows() override { return target_->TerminalRows(); }
  int TerminalColumns() override { return target_->TerminalColumns(); }
  // Paired with EndScreen, which restores the terminal; an override that swallows one should
  // swallow both.
  void BeginScreen(bool drawing) override { target_->BeginScreen(drawing); }
  void EndScreen() override { target_->EndScreen(); }
  HostError WriteOutput(const std::string& bytes) override { return target_->WriteOutput(bytes); }
  void WriteError(const std::string& text) override { target_->WriteError(text); }
  HostError ErrorStreamIdentity(FileIdentity* identity) override {
    return target_->ErrorStreamIdentity(identity);
  }
  bool WaitForKey(int64_t ms) override { return target_->WaitForKey(ms); }
  int ReadRawKey() override { return target_->ReadRawKey(); }

 private:
  // Not owned, and never changed after construction.
  Host* target_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_WRAPPER_H_
