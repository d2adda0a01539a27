// The table of open DOS handles: handles 5 to 19 are the program's own,
// each a board file that the machine opened for reading, with its file
// pointer and its read-ahead window.
#ifndef FRESHET_DOS_FILE_HANDLES_H_
#define FRESHET_DOS_FILE_HANDLES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/dos_failure.h"
#include "platform/open_files.h"

namespace freshet {

class FileHandles {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr int kHandleCount = 15;

  // Failures are recorded in last_failure, the machine's.
  FileHandles(OpenFiles& host, DosFailure& last_failure);
  ~FileHandles();
  FileHandles(const FileHandles&) = delete;
  FileHandles& operator=(const FileHandles&) = delete;

  // Whether a handle is free.
  bool HasRoom() const;
  // Takes the host file open at fd (dos_name led to host_path) as the first
  // free handle, which it returns; there must be one (HasRoom).
  int16_t Adopt(int fd, std::string_view dos_name, const std::string& host_path);
  void CloseAll();

  // Closes the handle's file.
  DosError Close(int16_t handle);
  bool IsOpen(int16_t handle) const;
  // The DOS file pointer of an open handle.
  uint64_t position(int16_t handle) const;
  void set_position(int16_t handle, uint64_t position);
  DosError FileLength(int16_t handle, uint64_t* length);
  // A view of n bytes of the file at position *at (nullptr: at the handle's
  // file pointer): *data points at them, *got is how many there are (fewer
  // only at the end of the file), and the file pointer moves past them. They
  // stay until the next call on the handle. The bytes are those of the
  // read-ahead window, which gives the same bytes and the same end as
  // reading the host file directly: the file is mapped kMapChunk bytes at a
  // time and read where it lies, the window being the stretch of kMapWindow
  // bytes that holds the view (on to the view's end for one that crosses
  // into the next stretch), the stretches behind it let go; where a file
  // cannot be mapped (no room for the mapping, a file system that cannot),
  // kReadWindow bytes at a time (more only for a longer view) are read into
  // a buffer instead. So memory and address space stay bounded whatever the
  // file's size.
  DosError View(int16_t handle, const uint64_t* at, size_t n, const uint8_t** data, size_t* got) {
    // The scan looks at each window's records through here: a view that
    // the window holds is served without a call.
    unsigned i = static_cast<unsigned>(handle - kFirstHandle);
    if (i < static_cast<unsigned>(kHandleCount) && files_[i].open && n > 0) {
      OpenFile& f = files_[i];
      uint64_t pos = at != nullptr ? *at : f.position;
      if (pos >= f.window_start && pos + n <= f.window_start + f.window_length) {
        *data = f.window + (pos - f.window_start);
        f.position = pos + n;
        *got = n;
        return DosError::kNone;
      }
    }
    return ViewThroughHost(handle, at, n, data, got);
  }
  // As View of n bytes, and on over the views of n bytes that follow it as
  // far as the window holds them, at most `most` views in all: *got is a
  // whole number of n bytes, or fewer than n at the end of the file, and the
  // file pointer moves past them.
  DosError ViewRun(int16_t handle, const uint64_t* at, size_t n, size_t most, const uint8_t** data,
                   size_t* got) {
    DosError error = View(handle, at, n, data, got);
    if (error != DosError::kNone || *got < n || most <= 1) return error;
    OpenFile& f = files_[static_cast<unsigned>(handle - kFirstHandle)];
    const size_t held = static_cast<size_t>(f.window_start + f.window_length - f.position);
    const size_t more = std::min(held / n, most - 1) * n;
    f.position += more;
    *got += more;
    return DosError::kNone;
  }
  // As View, into the caller's buffer; a page that could not be read is the
  // failure at once.
  DosError Read(int16_t handle, const uint64_t* at, uint8_t* buffer, size_t n, size_t* got);

  // How much of a file is mapped at once: mapping it a window at a time
  // costs more than reading it (see the scan benchmark).
  static constexpr size_t kMapChunk = 16 << 20;
  // The stretch of a mapping held at once, from a multiple of its size in
  // the file: a huge page, in which the kernel may keep a file's pages and
  // map them with one entry. Letting go of part of one splits it into small
  // pages, each then mapped and let go on its own (see the scan benchmark).
  static constexpr size_t kMapWindow = 2 << 20;
  static_assert(kMapChunk % kMapWindow == 0);
  // The bytes read at once where a file cannot be mapped.
  static constexpr size_t kReadWindow = 1 << 20;

 private:
  struct OpenFile {
    bool open = false;
    int fd = -1;
    std::string dos_name;
    std::string host_path;
    uint64_t position = 0;
    // The read-ahead window: the bytes [window_start, window_start +
    // window_length) of the file, at `window`: inside the mapping, or read
    // into `buffer` when the file cannot be mapped.
    const uint8_t* window = nullptr;
    uint64_t window_start = 0;
    size_t window_length = 0;
    // The bytes [mapping_start, mapping_start + mapping_length) of the file
    // mapped at `mapping`, of which the first `released` are let go.
    const uint8_t* mapping = nullptr;
    uint64_t mapping_start = 0;
    size_t mapping_length = 0;
    size_t released = 0;
    bool cannot_map = false;
    std::unique_ptr<uint8_t[]> buffer;
    size_t buffer_capacity = 0;
  };

  DosError ViewThroughHost(int16_t handle, const uint64_t* at, size_t n, const uint8_t** data,
                           size_t* got);
  // A page of the mapping that could not be read is the failure.
  DosError CheckMapping(OpenFile& f);
  // Moves the window of the mapping to the view of n bytes at pos, which
  // the mapping holds, and lets go of the stretches before it.
  void MoveWindow(OpenFile& f, uint64_t pos, size_t n);
  // Lets the window go.
  void Unmap(OpenFile& f);

  DosError Fail(DosError error, std::string_view dos_name, const std::string& host_path,
                HostError host_error = HostError());
  DosError FailOnHost(HostError host_error, std::string_view dos_name,
                      const std::string& host_path);
  OpenFile* File(int16_t handle);
  const OpenFile* File(int16_t handle) const;

  OpenFiles& host_;
  DosFailure& last_failure_;
  std::array<OpenFile, kHandleCount> files_;
};

}  // namespace freshet

#endif  // FRESHET_DOS_FILE_HANDLES_H_
