// time_runs: times whole runs of programs in interleaved rounds and reports
// their medians, their ratios to the last program (the baseline) and their
// peak resident memory.
//
//   time_runs [OPTION]... -- NAME PROGRAM [ARG]... [-- NAME PROGRAM [ARG]...]...
//
// A warm-up round comes first and is not counted. Each round then starts
// every program once, in the order given, with standard input and output on
// /dev/null: fork, exec, wait4. A run's time is CLOCK_MONOTONIC read just
// before the fork and just after the wait; its memory is the ru_maxrss that
// wait4 reports (with its user and system time). The kernel counts into
// that peak what the forked copy of this program held before its exec, so
// /usr/bin/true is measured the same way and shown as the floor.
//
// Options:
//   --rounds N        timed rounds (default 11)
//   --dir DIR         the programs' working folder (also for --cache)
//   --env NAME=VALUE  set in the programs' environment (may be repeated)
//   --cache FILE      before the warm-up, FILE into the page cache as it
//                     comes there when it is read from the disk
//   --goal RATIO      judge each program on the median of its per-round
//                     ratios to the baseline: at most RATIO
//   --peak-goal KB    judge each program but the baseline: a peak under KB
//   --row LABEL       print one table row (LABEL, each median, each ratio,
//                     each peak) instead of the full report, and a line
//                     after it for each peak that misses --peak-goal
//   --header TITLE    with --row: print the table's header first, TITLE
//                     over the labels
//
// Exit status: 0 when every run ended with status 0, 1 when one did not (or
// could not be started), 2 on bad arguments.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace freshet {
namespace {

constexpr int kBadArguments = 2;
constexpr int kRunFailed = 1;
constexpr int kCannotStart = 127;
constexpr int kSignalBase = 128;
constexpr int kDefaultRounds = 11;
constexpr int kFloorRuns = 3;
// How much of a failed run's output is shown.
constexpr size_t kShownOutput = 4000;

struct Command {
  std::string name;
  std::vector<std::string> argv;
};

struct Settings {
  int rounds = kDefaultRounds;
  std::string dir;
  std::vector<std::string> env;
  std::string cache;
  double goal = 0;  // 0: no time goal
  long peak_goal_kb = 0;
  std::string row;  // empty: the full report
  std::string header;
  std::vector<Command> commands;  // the last one is the baseline
};

// One finished run.
struct Run {
  double ms = 0;
  double cpu_ms = 0;  // user and system time
  long peak_kb = 0;
  int status = 0;  // the exit status, 128 + the signal, or 127: not started
};

// What the rounds gave for one command.
struct Series {
  std::vector<double> ms;
  std::vector<double> cpu_ms;
  long peak_kb = 0;
  int failures = 0;
  int first_failure = 0;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "time_runs: %s: %s\n", what, std::strerror(errno));
  std::exit(kRunFailed);
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Starts the command with standard input from `in`, output to `out` and
// errors to `err`, and waits for it.
Run RunOnce(const Command& command, int in, int out, int err) {
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Run run;
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(kCannotStart);
    execvp(argv[0], argv.data());
    dprintf(2, "time_runs: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(kCannotStart);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail("wait4");
  }
  run.ms = Now() - start;
  run.peak_kb = usage.ru_maxrss;
  run.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
  return run;
}

// An anonymous temporary file (already unlinked) for a command's output.
int TemporaryFile() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string name =
      std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : P_tmpdir) + "/time_runs.XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail("cannot create a temporary file");
  unlink(name.c_str());
  return fd;
}

void ClearFile(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) < 0) Fail("cannot empty a temporary file");
}

// The start of what a run wrote into the temporary file, indented.
void ShowOutput(int fd) {
  std::string text(kShownOutput, '\0');
  const ssize_t got = pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (text.empty()) {
    std::fprintf(stderr, "  (no output)\n");
    return;
  }
  std::fprintf(stderr, "  ");
  for (char c : text) {
    std::fputc(c, stderr);
    if (c == '\n') std::fprintf(stderr, "  ");
  }
  std::fprintf(stderr, "\n");
}

// The file into the page cache as it comes there when it is read from the
// disk: written out and let go from the cache, then read once. A file that
// was just written stays cached as it was written, in pieces as small as its
// writes, and a mapping of it is slower than one of the same file read from
// the disk.
void CacheAsRead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(("cannot open " + path).c_str());
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  std::vector<char> buffer(1 << 20);
  while (true) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 && errno != EINTR) Fail(("cannot read " + path).c_str());
  }
  close(fd);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

// Each round's a / b (or a - b).
std::vector<double> PerRound(const std::vector<double>& a, const std::vector<double>& b,
                             bool ratio) {
  std::vector<double> out;
  for (size_t i = 0; i < a.size(); ++i) out.push_back(ratio ? a[i] / b[i] : a[i] - b[i]);
  return out;
}

// The highest peak of a few runs of /usr/bin/true, or 0 when it cannot run.
long PeakFloor(int in, int out) {
  const Command truth{"true", {"/usr/bin/true"}};
  long highest = 0;
  for (int i = 0; i < kFloorRuns; ++i) {
    const Run run = RunOnce(truth, in, out, out);
    if (run.status != 0) return 0;
    highest = std::max(highest, run.peak_kb);
  }
  return highest;
}

// A ratio as judged: on the figure as printed, with two decimals.
bool WithinGoal(double ratio, double goal) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f", ratio);
  return std::strtod(shown, nullptr) <= goal;
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void PrintReport(const Settings& settings, const std::vector<Series>& series, long floor_kb) {
  const Series& base = series.back();
  const std::string& base_name = settings.commands.back().name;
  std::string order;
  for (const Command& command : settings.commands) {
    order += (order.empty() ? "" : ", ") + command.name;
  }
  std::printf("%d rounds of %s (in that order), after a warm-up round\n", settings.rounds,
              order.c_str());
  std::printf("%-10s %9s %9s %9s %9s %9s   %7s %6s %6s %8s\n", "", "median", "min", "max", "cpu",
              "peak RSS", ("/ " + base_name).c_str(), "min", "max", "medians");
  for (size_t i = 0; i < series.size(); ++i) {
    const Series& s = series[i];
    std::printf("%-10s %6.1f ms %6.1f ms %6.1f ms %6.1f ms %6ld KB",
                settings.commands[i].name.c_str(), Median(s.ms), Min(s.ms), Max(s.ms),
                Median(s.cpu_ms), s.peak_kb);
    if (i + 1 < series.size()) {
      const std::vector<double> ratios = PerRound(s.ms, base.ms, true);
      std::printf("   %7.2f %6.2f %6.2f %8.2f", Median(ratios), Min(ratios), Max(ratios),
                  Median(s.ms) / Median(base.ms));
    }
    std::printf("\n");
  }
  std::printf(
      "(median, min, max: wall-clock time; cpu: the median user and system time;\n"
      " \"/ %s\": the median, min and max of the per-round ratios; \"medians\": the\n"
      " ratio of the medians)\n",
      base_name.c_str());
  for (size_t i = 0; i + 1 < series.size(); ++i) {
    const double difference = Median(PerRound(series[i].ms, base.ms, false));
    std::printf(
        "%s - %s: %.1f ms a round (the median of the per-round differences), %.1f %% of %s\n",
        settings.commands[i].name.c_str(), base_name.c_str(), difference,
        100 * difference / Median(series[i].ms), settings.commands[i].name.c_str());
  }
  std::printf("each round, ms:\n");
  for (size_t i = 0; i < series.size(); ++i) {
    std::printf("  %-10s", settings.commands[i].name.c_str());
    for (double ms : series[i].ms) std::printf(" %.1f", ms);
    std::printf("\n");
  }
  if (floor_kb > 0) {
    std::printf(
        "peak RSS floor: /usr/bin/true measures %ld KB the same way (ru_maxrss from wait4)\n",
        floor_kb);
  }
  for (size_t i = 0; i + 1 < series.size(); ++i) {
    const std::string& name = settings.commands[i].name;
    if (settings.goal > 0) {
      const std::vector<double> ratios = PerRound(series[i].ms, base.ms, true);
      const bool met = WithinGoal(Median(ratios), settings.goal);
      std::printf("goal: %s at most %.2f x %s (judged on the median of the per-round ratios): %s\n",
                  name.c_str(), settings.goal, base_name.c_str(), Verdict(met));
      if (WithinGoal(Median(series[i].ms) / Median(base.ms), settings.goal) != met) {
        std::printf(
            "note: the ratio of the medians gives the other verdict; the machine was noisy\n");
      }
    }
    if (settings.peak_goal_kb > 0) {
      std::printf("goal: %s peak RSS under %ld KB: %s\n", name.c_str(), settings.peak_goal_kb,
                  Verdict(series[i].peak_kb < settings.peak_goal_kb));
    }
  }
}

// With --row: LABEL, each median (with its ratio to the baseline), each peak.
void PrintRow(const Settings& settings, const std::vector<Series>& series) {
  const Series& base = series.back();
  const std::string& base_name = settings.commands.back().name;
  if (!settings.header.empty()) {
    std::printf("%-28s %6s", settings.header.c_str(), "rounds");
    for (size_t i = 0; i + 1 < series.size(); ++i) {
      std::printf(" %10s %7s", (settings.commands[i].name + " ms").c_str(),
                  ("/ " + base_name).c_str());
    }
    std::printf(" %10s", (base_name + " ms").c_str());
    for (size_t i = 0; i + 1 < series.size(); ++i) {
      std::printf(" %10s", (settings.commands[i].name + " KB").c_str());
    }
    std::printf("\n");
  }
  std::printf("%-28s %6d", settings.row.c_str(), settings.rounds);
  for (size_t i = 0; i + 1 < series.size(); ++i) {
    std::printf(" %10.1f %7.2f", Median(series[i].ms),
                Median(PerRound(series[i].ms, base.ms, true)));
  }
  std::printf(" %10.1f", Median(base.ms));
  for (size_t i = 0; i + 1 < series.size(); ++i) std::printf(" %10ld", series[i].peak_kb);
  std::printf("\n");
  for (size_t i = 0; i + 1 < series.size(); ++i) {
    if (settings.peak_goal_kb > 0 && series[i].peak_kb >= settings.peak_goal_kb) {
      std::printf("  goal MISSED: %s peak RSS %ld KB, not under %ld KB\n",
                  settings.commands[i].name.c_str(), series[i].peak_kb, settings.peak_goal_kb);
    }
  }
}

int Usage(const char* problem) {
  std::fprintf(stderr, "time_runs: %s\n", problem);
  std::fprintf(stderr,
               "usage: time_runs [--rounds N] [--dir DIR] [--env NAME=VALUE]... [--cache FILE]\n"
               "                 [--goal RATIO] [--peak-goal KB] [--row LABEL [--header TITLE]]\n"
               "                 -- NAME PROGRAM [ARG]... [-- NAME PROGRAM [ARG]...]...\n");
  return kBadArguments;
}

// A whole positive number, or 0.
long Positive(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value > 0 ? value : 0;
}

int Main(int argc, char** argv) {
  Settings settings;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage((option + " needs a value").c_str());
    const char* value = argv[i + 1];
    if (option == "--rounds") {
      settings.rounds = static_cast<int>(std::min(Positive(value), 100000L));
      if (settings.rounds == 0) return Usage("--rounds needs a whole number above 0");
    } else if (option == "--dir") {
      settings.dir = value;
    } else if (option == "--env") {
      if (std::strchr(value, '=') == nullptr) return Usage("--env needs NAME=VALUE");
      settings.env.push_back(value);
    } else if (option == "--cache") {
      settings.cache = value;
    } else if (option == "--goal") {
      settings.goal = std::strtod(value, nullptr);
      if (!(settings.goal > 0)) return Usage("--goal needs a ratio above 0");
    } else if (option == "--peak-goal") {
      settings.peak_goal_kb = Positive(value);
      if (settings.peak_goal_kb == 0) return Usage("--peak-goal needs a whole number of KB");
    } else if (option == "--row") {
      settings.row = value;
    } else if (option == "--header") {
      settings.header = value;
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }
  // The commands: NAME PROGRAM [ARG]..., each after a "--".
  while (i < argc) {
    Command command;
    for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
      if (command.name.empty()) {
        command.name = argv[i];
      } else {
        command.argv.push_back(argv[i]);
      }
    }
    if (command.argv.empty()) return Usage("each command needs a NAME and a PROGRAM");
    settings.commands.push_back(command);
  }
  if (settings.commands.size() < 2) return Usage("at least two commands are needed");
  if (!settings.header.empty() && settings.row.empty()) return Usage("--header needs --row");

  if (!settings.dir.empty() && chdir(settings.dir.c_str()) != 0) {
    Fail(("cannot enter " + settings.dir).c_str());
  }
  for (const std::string& setting : settings.env) {
    const size_t equals = setting.find('=');
    setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
  }
  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_in < 0 || null_out < 0) Fail("cannot open /dev/null");
  if (!settings.cache.empty()) CacheAsRead(settings.cache);

  // The warm-up round, its output kept: a command that fails here is shown
  // and nothing is timed.
  const size_t n = settings.commands.size();
  std::vector<int> logs;
  for (size_t c = 0; c < n; ++c) {
    logs.push_back(TemporaryFile());
    const Run run = RunOnce(settings.commands[c], null_in, logs[c], logs[c]);
    if (run.status != 0) {
      std::fprintf(stderr,
                   "time_runs: %s FAILED in the warm-up round with status %d; its output:\n",
                   settings.commands[c].name.c_str(), run.status);
      ShowOutput(logs[c]);
      return kRunFailed;
    }
    ClearFile(logs[c]);
  }

  // The timed rounds: output to /dev/null, errors kept to show a failure.
  std::vector<Series> series(n);
  for (int round = 0; round < settings.rounds; ++round) {
    for (size_t c = 0; c < n; ++c) {
      Series& s = series[c];
      const Run run = RunOnce(settings.commands[c], null_in, null_out, logs[c]);
      s.ms.push_back(run.ms);
      s.cpu_ms.push_back(run.cpu_ms);
      s.peak_kb = std::max(s.peak_kb, run.peak_kb);
      if (run.status != 0 && s.failures++ == 0) {
        s.first_failure = run.status;
        std::fprintf(stderr, "time_runs: %s FAILED in round %d with status %d; its errors:\n",
                     settings.commands[c].name.c_str(), round + 1, run.status);
        ShowOutput(logs[c]);
      }
    }
  }

  if (settings.row.empty()) {
    PrintReport(settings, series, PeakFloor(null_in, null_out));
  } else {
    PrintRow(settings, series);
  }
  int status = 0;
  for (size_t c = 0; c < n; ++c) {
    if (series[c].failures == 0) continue;
    std::printf(
        "WARNING: %d of %d timed runs of %s FAILED (the first with status %d): "
        "its times are not those of whole runs\n",
        series[c].failures, settings.rounds, settings.commands[c].name.c_str(),
        series[c].first_failure);
    status = kRunFailed;
  }
  return status;
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  return freshet::Main(argc, argv);
}
