// A file system that forwards every call to another one.
//
// A test's file system overrides only the calls it changes and leaves the
// rest to the one it wraps, so that its changes combine with any file system
// underneath: a fault injector over the real disk, or over files kept in
// memory.
#ifndef FRESHET_PLATFORM_FILE_SYSTEM_WRAPPER_H_
#define FRESHET_PLATFORM_FILE_SYSTEM_WRAPPER_H_

#include "platform/file_system.h"

namespace freshet {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem* target) : target_(target) {}

  FileSystem* target() const { return target_; }

  HostError OpenFolder(int base, const std::string& path, int* folder) override {
    return target_->OpenFolder(base, path, folder);
  }
  HostError OpenEntry(int folder, const std::string& name, int* fd, HostFileInfo* info) override {
    return target_->OpenEntry(folder, name, fd, info);
  }
  HostError ReadLink(int folder, const std::string& name, std::string* text) override {
    return target_->ReadLink(folder, name, text);
  }
  HostError OpenForReading(int folder, const std::string& name, int* fd,
                           HostFileInfo* info) override {
    return target_->OpenForReading(folder, name, fd, info);
  }
  HostError OpenDeviceForWriting(int folder, const std::string& name, int* fd) override {
    return target_->OpenDeviceForWriting(folder, name, fd);
  }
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
  HostError Rename(int folder, const std::string& from, const std::string& to) override {
    return target_->Rename(folder, from, to);
  }
  HostError Remove(int folder, const std::string& name) override {
    return target_->Remove(folder, name);
  }
  HostError SyncFolder(int folder) override { return target_->SyncFolder(folder); }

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
  HostError Sync(int fd, SyncKind kind) override { return target_->Sync(fd, kind); }
  HostError Close(int fd) override { return target_->Close(fd); }

 protected:
  // For a wrapper that makes the file system it wraps only once it is made.
  void set_target(FileSystem* target) { target_ = target; }

 private:
  FileSystem* target_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_FILE_SYSTEM_WRAPPER_H_
