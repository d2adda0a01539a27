// A folder opened on the host, closed when the last copy of it goes: copies
// share the one descriptor, so that a folder found once (a drive's folder,
// the working directory) serves every name found beneath it.
#ifndef FRESHET_PLATFORM_HOST_FOLDER_H_
#define FRESHET_PLATFORM_HOST_FOLDER_H_

#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace freshet {

class HostFolder {
 public:
  HostFolder() = default;

  // Opens the folder at path, taken in base as the host takes it
  // (kWorkingFolder, or another open folder); shown_path is the host path to
  // name it by.
  HostError Open(FileSystem& host, int base, const std::string& path,
                 const std::string& shown_path) {
    Close();
    int fd = -1;
    HostError err = host.OpenFolder(base, path, &fd);
    if (err.ok()) Adopt(host, fd, shown_path);
    return err;
  }
  // Takes over a folder descriptor that the caller opened.
  void Adopt(FileSystem& host, int fd, const std::string& shown_path) {
    descriptor_ = std::make_shared<Descriptor>(host, fd);
    path_ = shown_path;
  }
  // A copy that names the folder by another path (the one a name led to it
  // by, say).
  HostFolder Shown(const std::string& shown_path) const {
    HostFolder copy = *this;
    copy.path_ = shown_path;
    return copy;
  }
  // Lets this copy go; the descriptor is closed with the last one.
  void Close() { descriptor_.reset(); }

  bool is_open() const { return descriptor_ != nullptr; }
  int fd() const { return descriptor_ ? descriptor_->fd : -1; }
  // The host path it was opened by.
  const std::string& path() const { return path_; }

 private:
  struct Descriptor {
    Descriptor(FileSystem& h, int f) : host(h), fd(f) {}
    ~Descriptor() {
      HostError ignored = host.Close(fd);
      (void)ignored;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    FileSystem& host;
    const int fd;
  };
  std::shared_ptr<Descriptor> descriptor_;
  std::string path_;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_HOST_FOLDER_H_
