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

class HostWrapper : public Host {
 public:
  explicit HostWrapper(Host* target) : target_(target) {}

  HostError OpenForReading(const std::string& path, int* fd, HostFileInfo* info) override {
    return target_->OpenForReading(path, fd, info);
  }
  HostError CreateTemporary(const std::string& directory, const std::string& stem,
                            const std::string& suffix, std::string* path, int* fd) override {
    return target_->CreateTemporary(directory, stem, suffix, path, fd);
  }
  HostError RemoveAbandoned(const std::string& path, bool* removed) override {
    return target_->RemoveAbandoned(path, removed);
  }
  HostError CopyAttributes(const std::string& from_path, int fd) override {
    return target_->CopyAttributes(from_path, fd);
  }
  HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) override {
    return target_->ReadAt(fd, pos, buffer, n, got);
  }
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
  HostError Rename(const std::string& from, const std::string& to) override {
    return target_->Rename(from, to);
  }
  HostError Remove(const std::string& path) override { return target_->Remove(path); }
  HostError SyncDirectory(const std::string& path) override { return target_->SyncDirectory(path); }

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

  CivilDate Today() override { return target_->Today(); }
  int64_t NowMilliseconds() override { return target_->NowMilliseconds(); }
  void SleepMilliseconds(int64_t ms) override { target_->SleepMilliseconds(ms); }

  int PendingSignal() override { return target_->PendingSignal(); }

  bool OutputIsTerminal() override { return target_->OutputIsTerminal(); }
  bool InputIsTerminal() override { return target_->InputIsTerminal(); }
  int TerminalRows() override { return target_->TerminalRows(); }
  int TerminalColumns() override { return target_->TerminalColumns(); }
  void BeginScreen(bool drawing) override { target_->BeginScreen(drawing); }
  void EndScreen() override { target_->EndScreen(); }
  HostError WriteOutput(const std::string& bytes) override { return target_->WriteOutput(bytes); }
  void WriteError(const std::string& text) override { target_->WriteError(text); }
  bool WaitForKey(int64_t ms) override { return target_->WaitForKey(ms); }

 private:
  Host* target_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_WRAPPER_H_
