// Files mapped for reading. A page of a mapping that cannot be read (the
// file shrank under it, or the disk failed) raises SIGBUS; the handler puts
// zeros there instead, so the reader goes on, and notes a disk failure for
// MappingFailure.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix_cleanup.h"
#include "platform/posix_file_info.h"
#include "platform/posix_file_system.h"

namespace freshet {
namespace {

constexpr int kMaxMappings = 16;
struct Mapping {
  volatile sig_atomic_t used;
  uintptr_t start;  // page-aligned
  size_t length;
  int fd;
  uint64_t file_offset;  // of start
  volatile sig_atomic_t read_failed;
};
Mapping g_mappings[kMaxMappings];
size_t g_page_size = 4096;

void OnBusError(int sig, siginfo_t* info, void*) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Mapping& m : g_mappings) {
    if (!m.used || address < m.start || address >= m.start + m.length) continue;
    const uintptr_t page = address & ~static_cast<uintptr_t>(g_page_size - 1);
    struct stat st;
    const uint64_t page_offset = m.file_offset + (page - m.start);
    if (fstat(m.fd, &st) != 0 || page_offset < static_cast<uint64_t>(st.st_size)) {
      m.read_failed = 1;
    }
    // Zeros from the page on; the instruction that failed reads them.
    mmap(reinterpret_cast<void*>(page), m.start + m.length - page, PROT_READ,
         MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return;
  }
  // Not a page of ours: the fault it is.
  signal(sig, SIG_DFL);
}

void InstallBusErrorHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = static_cast<size_t>(page);
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

Mapping* MappingAt(const uint8_t* data) {
  const uintptr_t start =
      reinterpret_cast<uintptr_t>(data) & ~static_cast<uintptr_t>(g_page_size - 1);
  for (Mapping& m : g_mappings) {
    if (m.used && m.start == start) return &m;
  }
  return nullptr;
}

}  // namespace

HostError PosixFileSystem::MapForReading(int fd, uint64_t pos, size_t n, const uint8_t** data) {
  if (posix_cleanup::Interrupted()) return HostError::FromErrno(EINTR);
  if (n == 0) return HostError::FromErrno(EINVAL);
  InstallBusErrorHandler();
  Mapping* slot = nullptr;
  for (Mapping& m : g_mappings) {
    if (!m.used) {
      slot = &m;
      break;
    }
  }
  if (slot == nullptr) return HostError::FromErrno(ENOMEM);
  const uint64_t aligned = pos & ~static_cast<uint64_t>(g_page_size - 1);
  const size_t length = n + static_cast<size_t>(pos - aligned);
  void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(aligned));
  if (p == MAP_FAILED) return LastError();
  slot->start = reinterpret_cast<uintptr_t>(p);
  slot->length = length;
  slot->fd = fd;
  slot->file_offset = aligned;
  slot->read_failed = 0;
  slot->used = 1;
  *data = static_cast<const uint8_t*>(p) + (pos - aligned);
  return HostError();
}

HostError PosixFileSystem::MappingFailure(const uint8_t* data) {
  Mapping* m = MappingAt(data);
  return m != nullptr && m->read_failed ? HostError::FromErrno(EIO) : HostError();
}

void PosixFileSystem::Unmap(const uint8_t* data) {
  Mapping* m = MappingAt(data);
  if (m == nullptr) return;
  munmap(reinterpret_cast<void*>(m->start), m->length);
  m->used = 0;
}

void PosixFileSystem::ReleasePages(const uint8_t* data, size_t n) {
  // Whole pages only: a page that holds bytes not yet passed stays.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + g_page_size - 1) &
                          ~static_cast<uintptr_t>(g_page_size - 1);
  const uintptr_t end =
      (reinterpret_cast<uintptr_t>(data) + n) & ~static_cast<uintptr_t>(g_page_size - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace freshet
