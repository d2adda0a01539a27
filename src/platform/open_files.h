// Files the host has opened (platform/folders.h opens them): reading,
// mapping, writing, syncing and closing by descriptor.
#ifndef FRESHET_PLATFORM_OPEN_FILES_H_
#define FRESHET_PLATFORM_OPEN_FILES_H_

#include <cstddef>
#include <cstdint>

#include "common/host_error.h"

namespace freshet {

// What a sync makes durable, beside the bytes written and the file's size:
// with kDataAndAttributes also the file's mode, owner and group (fsync); with
// kData only what is needed to read the bytes back (fdatasync), so that an
// attribute changed since the last sync of the other kind may be lost. No
// sync of a file makes its name in its folder durable: a new name and a
// rename need the folder's sync (Folders::SyncFolder).
enum class SyncKind { kData, kDataAndAttributes };

class OpenFiles {
 public:
  virtual ~OpenFiles() = default;

  // Reads up to n bytes at position pos; *got is what came back (0 at the end).
  virtual HostError ReadAt(int fd, uint64_t pos, void* buffer, size_t n, size_t* got) = 0;
  // Maps n bytes of the file open at fd, from position pos, for reading
  // (*data), without copying them: a page is read when it is first looked
  // at. Past the end of a file that shrinks while it is mapped, the bytes
  // read as zeros; a page that cannot be read does too, and MappingFailure
  // then tells. A host (or a file system) that cannot map files fails with
  // ENODEV, one out of address space with ENOMEM.
  virtual HostError MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) = 0;
  // The failure to read a page of the mapping at data, once it has been
  // looked at (EIO); ok() when there was none.
  virtual HostError MappingFailure(const uint8_t* data) = 0;
  // Ends the mapping that starts at data.
  virtual void Unmap(const uint8_t* data) = 0;
  // Lets the n bytes of a mapping at data go from memory (they are read
  // again if they are looked at again): a reader that has passed them keeps
  // its memory small.
  virtual void ReleasePages(const uint8_t* data, size_t n) = 0;
  // The file's length (a seek to its end).
  virtual HostError SeekEnd(int fd, uint64_t* size) = 0;
  virtual HostError Write(int fd, const void* data, size_t n) = 0;
  // Makes what was written to the file open at fd durable, and with
  // kDataAndAttributes its mode, owner and group too.
  virtual HostError Sync(int fd, SyncKind kind) = 0;
  virtual HostError Close(int fd) = 0;
};

}  // namespace freshet

#endif  // FRESHET_PLATFORM_OPEN_FILES_H_
