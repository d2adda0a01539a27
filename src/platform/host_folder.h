// A folder opened on the host, closed when the object goes.
#ifndef FRESHET_PLATFORM_HOST_FOLDER_H_
#define FRESHET_PLATFORM_HOST_FOLDER_H_

#include <string>
#include <utility>

#include "platform/file_system.h"

namespace freshet {

class HostFolder {
 public:
  HostFolder() = default;
  explicit HostFolder(FileSystem& host) : host_(&host) {}
  ~HostFolder() { Close(); }
  HostFolder(HostFolder&& other) noexcept { *this = std::move(other); }
  HostFolder& operator=(HostFolder&& other) noexcept {
    if (this != &other) {
      Close();
      host_ = other.host_;
      fd_ = std::exchange(other.fd_, -1);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  // Opens the folder at path, taken in base (kWorkingFolder, or another open
  // folder); shown_path is the host path to name it by.
  HostError Open(FileSystem& host, int base, const std::string& path, Reach reach,
                 const std::string& shown_path) {
    Close();
    host_ = &host;
    path_ = shown_path;
    int fd = -1;
    HostError err = host.OpenFolder(base, path, reach, &fd);
    if (err.ok()) fd_ = fd;
    return err;
  }
  // Takes over a folder descriptor that the caller opened.
  void Adopt(FileSystem& host, int fd, const std::string& shown_path) {
    Close();
    host_ = &host;
    fd_ = fd;
    path_ = shown_path;
  }
  void Close() {
    if (fd_ >= 0 && host_ != nullptr) {
      HostError ignored = host_->Close(fd_);
      (void)ignored;
    }
    fd_ = -1;
  }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The host path it was opened by.
  const std::string& path() const { return path_; }

 private:
  FileSystem* host_ = nullptr;
  int fd_ = -1;
  std::string path_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_FOLDER_H_
