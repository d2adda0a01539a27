#include "dos/file_handles.h"

#include <algorithm>
#include <cstring>

#include "platform/errno_map.h"

namespace freshet {

FileHandles::FileHandles(OpenFiles& host, DosFailure& last_failure)
    : host_(host), last_failure_(last_failure) {}

FileHandles::~FileHandles() {
  CloseAll();
}

void FileHandles::CloseAll() {
  for (OpenFile& f : files_) {
    if (!f.open) continue;
    Unmap(f);
    // An error is dropped here because the destructor has no caller to report it to; the remaining
    // files are still closed.
    HostError ignored = host_.Close(f.fd);
    (void)ignored;
    f = OpenFile();
  }
}

DosError FileHandles::Fail(DosError error, std::string_view dos_name, const std::string& host_path,
                           HostError host_error) {
  // The whole record is replaced, so nothing of an earlier failure stays behind. Returning the
  // error lets callers record and return in one statement.
  last_failure_ = {error, std::string(dos_name), host_path, host_error, ""};
  return error;
}

DosError FileHandles::FailOnHost(HostError host_error, std::string_view dos_name,
                                 const std::string& host_path) {
  return Fail(DosErrorOf(host_error), dos_name, host_path, host_error);
}

bool FileHandles::HasRoom() const {
  return std::any_of(files_.begin(), files_.end(), [](const OpenFile& f) { return !f.open; });
}

int16_t FileHandles::Adopt(int fd, std::string_view dos_name, const std::string& host_path) {
  // The lowest free slot is taken, and its handle is kFirstHandle plus the index. A result of 0
  // means the table was full and fd was not taken over.
  for (int i = 0; i < kHandleCount; ++i) {
    if (files_[i].open) continue;
    files_[i] = OpenFile();
    files_[i].open = true;
    files_[i].fd = fd;
    files_[i].dos_name = std::string(dos_name);
    files_[i].host_path = host_path;
    return static_cast<int16_t>(kFirstHandle + i);
  }
  return 0;
}

FileHandles::OpenFile* FileHandles::File(int16_t handle) {
  int i = handle - kFirstHandle;
  // Closed slots and numbers outside the table both give null, which the callers turn into
  // "invalid handle" or a neutral answer.
  if (i < 0 || i >= kHandleCount || !files_[i].open) return nullptr;
  return &files_[i];
}

const FileHandles::OpenFile* FileHandles::File(int16_t handle) const {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= kHandleCount || !files_[i].open) return nullptr;
  return &files_[i];
}

DosError FileHandles::Close(int16_t handle) {
  OpenFile* f = File(handle);
  if (f == nullptr) return Fail(DosError::kInvalidHandle, "", "");
  // A page of the file that could not be read is no longer the reader's
  // business once it closes the file.
  Unmap(*f);
  HostError err = host_.Close(f->fd);
  // The names are moved out before the slot is cleared, so a failed close can still name its file.
  // The slot becomes free either way.
  OpenFile closed = std::move(*f);
  *f = OpenFile();
  return err.ok() ? DosError::kNone : FailOnHost(err, closed.dos_name, closed.host_path);
}

bool FileHandles::IsOpen(int16_t handle) const {
  return File(handle) != nullptr;
}

uint64_t FileHandles::position(int16_t handle) const {
  const OpenFile* f = File(handle);
  return f ? f->position : 0;
}

void FileHandles::set_position(int16_t handle, uint64_t position) {
  // The value is not compared with the file's length; a view from beyond the end simply finds no
  // bytes.
  if (OpenFile* f = File(handle)) f->position = position;
}

DosError FileHandles::FileLength(int16_t handle, uint64_t* length) {
  OpenFile* f = File(handle);
  if (f == nullptr) return Fail(DosError::kInvalidHandle, "", "");
  // The host is asked each time, so a file that has grown shows its new length. The handle's own
  // position is kept apart and does not change.
  HostError err = host_.SeekEnd(f->fd, length);
  return err.ok() ? DosError::kNone : FailOnHost(err, f->dos_name, f->host_path);
}

DosError FileHandles::Read(int16_t handle, const uint64_t* at, uint8_t* buffer, size_t n,
                           size_t* got) {
  const uint8_t* data = nullptr;
  DosError error = View(handle, at, n, &data, got);
  if (error != DosError::kNone || *got == 0) return error;
  std::memcpy(buffer, data, *got);
  // The copy has just touched the pages, so only now can a failed one be noticed. File cannot give
  // null here, since View has succeeded on this handle.
  return CheckMapping(*File(handle));
}

DosError FileHandles::CheckMapping(OpenFile& f) {
  if (f.mapping == nullptr) return DosError::kNone;
  HostError failed = host_.MappingFailure(f.mapping);
  return failed.ok() ? DosError::kNone : FailOnHost(failed, f.dos_name, f.host_path);
}

void FileHandles::Unmap(OpenFile& f) {
  if (f.mapping != nullptr) host_.Unmap(f.mapping);
  f.mapping = nullptr;
  f.mapping_start = 0;
  f.mapping_length = 0;
  f.released = 0;
  // The window may point into the mapping that has just gone, so it is cleared too. The buffer is
  // kept for later use.
  f.window = nullptr;
  f.window_start = 0;
  f.window_length = 0;
}

namespace {

uint64_t AlignDown(uint64_t n, uint64_t unit) {
  return n - n % unit;
}

}  // namespace

void FileHandles::MoveWindow(OpenFile& f, uint64_t pos, size_t n) {
  // The stretch of kMapWindow bytes that holds pos, or to the end of the
  // view where it goes on into the next one (the next view then moves the
  // window on), as far as the mapping holds them.
  const uint64_t start = std::max(AlignDown(pos, kMapWindow), f.mapping_start);
  const uint64_t end =
      std::min(std::max(start + kMapWindow, pos + n), f.mapping_start + f.mapping_length);
  const size_t offset = static_cast<size_t>(start - f.mapping_start);
  // Those wholly behind it go (a look back has them read again).
  if (offset > f.released) {
    host_.ReleasePages(f.mapping + f.released, offset - f.released);
    f.released = offset;
  } else if (offset < f.released) {
    f.released = offset;
  }
  f.window = f.mapping + offset;
  f.window_start = start;
  f.window_length = static_cast<size_t>(end - start);
}

DosError FileHandles::ViewThroughHost(int16_t handle, const uint64_t* at, size_t n,
                                      const uint8_t** data, size_t* got) {
  OpenFile* f = File(handle);
  if (f == nullptr) return Fail(DosError::kInvalidHandle, "", "");
  uint64_t pos = at != nullptr ? *at : f->position;
  f->position = pos;
  *got = 0;
  *data = nullptr;
  if (n == 0) return DosError::kNone;
  // What was looked at of the window so far must have been there.
  DosError error = CheckMapping(*f);
  if (error != DosError::kNone) return error;
  if (f->mapping != nullptr && pos >= f->mapping_start &&
      pos + n <= f->mapping_start + f->mapping_length) {
    // Inside the mapping: the window moves on.
    MoveWindow(*f, pos, n);
    *data = f->window + (pos - f->window_start);
    *got = n;
    f->position = pos + n;
    return DosError::kNone;
  }
  // Past the mapping: the file as it is now, mapped anew from the stretch
  // that holds pos.
  Unmap(*f);
  uint64_t size = 0;
  HostError err = host_.SeekEnd(f->fd, &size);
  if (!err.ok()) return FailOnHost(err, f->dos_name, f->host_path);
  if (pos >= size) return DosError::kNone;
  if (!f->cannot_map) {
    const uint64_t from = AlignDown(pos, kMapWindow);
    const size_t mapped = static_cast<size_t>(
        std::min<uint64_t>(std::max<uint64_t>(kMapChunk, pos + n - from), size - from));
    err = host_.MapForReading(f->fd, from, mapped, &f->mapping);
    if (err.ok()) {
      f->mapping_start = from;
      f->mapping_length = mapped;
      f->released = 0;
      MoveWindow(*f, pos, std::min<uint64_t>(n, size - pos));
    } else if (err == HostError::FromErrno(EINTR)) {
      f->mapping = nullptr;
      return FailOnHost(err, f->dos_name, f->host_path);
    } else {
      // No room for a mapping, or a file that cannot be mapped: read.
      f->mapping = nullptr;
      f->cannot_map = true;
    }
  }
  if (f->cannot_map) {
    size_t length = static_cast<size_t>(std::min<uint64_t>(std::max(kReadWindow, n), size - pos));
    if (f->buffer_capacity < length) {
      f->buffer.reset(new uint8_t[length]);
      f->buffer_capacity = length;
    }
    size_t filled = 0;
    err = host_.ReadAt(f->fd, pos, f->buffer.get(), length, &filled);
    if (!err.ok()) return FailOnHost(err, f->dos_name, f->host_path);
    f->window = f->buffer.get();
    f->window_start = pos;
    f->window_length = filled;
  }
  const size_t offset = static_cast<size_t>(pos - f->window_start);
  *got = std::min(n, f->window_length - offset);
  f->position = pos + *got;
  if (*got < n && f->mapping != nullptr) {
    // A short view is the end of the file: the mapping goes now rather than
    // when the file is closed, its last bytes kept in the buffer.
    error = CheckMapping(*f);
    if (error != DosError::kNone) return error;
    if (f->buffer_capacity < *got) {
      f->buffer.reset(new uint8_t[*got]);
      f->buffer_capacity = *got;
    }
    std::memcpy(f->buffer.get(), f->window + offset, *got);
    Unmap(*f);
    f->window = f->buffer.get();
    f->window_start = pos;
    f->window_length = *got;
    *data = f->window;
    return DosError::kNone;
  }
  *data = f->window + offset;
  return DosError::kNone;
}

}  // namespace freshet
