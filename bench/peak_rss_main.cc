// peak-rss: runs a command and writes its peak resident memory in kilobytes
// (the ru_maxrss that wait4 reports for it) into a file, for the scan
// benchmark on hosts without /usr/bin/time.
//
//   peak-rss OUTPUT-FILE COMMAND [ARGUMENT...]
//
// Exits with the command's status (128 + the signal when a signal ended it),
// 127 when the command cannot be started, 2 on bad arguments.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace freshet {
namespace {

constexpr int kBadArguments = 2;
constexpr int kCannotStart = 127;
constexpr int kSignalBase = 128;

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak-rss OUTPUT-FILE COMMAND [ARGUMENT...]\n");
    return kBadArguments;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "peak-rss: fork: %s\n", std::strerror(errno));
    return kCannotStart;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "peak-rss: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(kCannotStart);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "peak-rss: wait4: %s\n", std::strerror(errno));
      return kCannotStart;
    }
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(out) != 0) {
    std::fprintf(stderr, "peak-rss: cannot write %s\n", argv[1]);
    return kCannotStart;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return kCannotStart;
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  return freshet::Run(argc, argv);
}
