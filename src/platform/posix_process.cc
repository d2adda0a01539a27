/*
 * Takes the process's variables and working directory, and writes to its standard error, straight
 * through the C library, keeping nothing between calls.
 */
#include "platform/posix_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix_cleanup.h"
#include "platform/posix_file_info.h"

namespace freshet {

std::optional<std::string> PosixEnvironment::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

HostError PosixEnvironment::WorkingDirectory(std::string* path) {
  std::string buffer(4096, '\0');
  // getcwd sets ERANGE when the path and its final NUL do not fit, so the buffer doubles, 4096 to
  // 8192 and so on, until they do.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return LastError();
    buffer.resize(buffer.size() * 2);
  }
  *path = buffer.c_str();
  return HostError();
}

void PosixErrorStream::WriteError(const std::string& text) {
  const char* in = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, in, n);
    if (w < 0 && errno == EINTR) continue;
    // A failure here has no other stream to be told on, so the rest of the text is dropped.
    if (w <= 0) return;
    in += w;
    n -= static_cast<size_t>(w);
  }
}

HostError PosixErrorStream::ErrorStreamIdentity(FileIdentity* identity) {
  struct stat st;
  if (fstat(STDERR_FILENO, &st) != 0) return LastError();
  *identity = IdentityOf(st);
  return HostError();
}

int PosixSignals::PendingSignal() {
  return posix_cleanup::PendingSignal();
}

}  // namespace freshet
