// freshet-unit-sandbox: starts a service unit's commands the way systemd
// would, without systemd, for the tests of the shipped units.
//
//   freshet-unit-sandbox [--instance NAME] [--environment-file FILE]
//                        [--as UID:GID[:GID,...]] UNIT SYSCALL_GROUPS
//
// UNIT is the unit file; SYSCALL_GROUPS what `systemd-analyze syscall-filter`
// prints. The unit's ExecStartPre= commands run first, each to its end, then
// the last ExecStart= command takes this process's place (so a signal sent
// to this process reaches it). Before them: --as stands for User= (the
// user, the group and the supplementary groups, taken when started as
// root), then the unit's CapabilityBoundingSet=, UMask=, NoNewPrivileges=
// and system call filter. --environment-file stands for the unit's
// EnvironmentFile=, --instance for %i.
//
// Exit status: that of the command; 125 the sandbox could not be set up;
// 77 this architecture is not known to the sandbox.
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "unit_sandbox.h"

extern char** environ;

namespace freshet {
namespace {

constexpr int kSetupFailed = 125;
constexpr int kUnsupported = 77;
constexpr int kMostCapabilities = 64;

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "freshet-unit-sandbox: " << what << "\n";
  std::exit(kSetupFailed);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

Identity ParseIdentity(const std::string& text) {
  Identity identity;
  std::vector<unsigned long> numbers;
  std::string field;
  std::istringstream in(text);
  int part = 0;
  while (std::getline(in, field, ':')) {
    std::istringstream list(field);
    std::string number;
    while (std::getline(list, number, ',')) {
      char* end = nullptr;
      unsigned long value = std::strtoul(number.c_str(), &end, 10);
      if (number.empty() || *end != '\0') Fail("--as " + text + ": not UID:GID[:GID,...]");
      if (part == 0) identity.uid = static_cast<uid_t>(value);
      if (part == 1) identity.gid = static_cast<gid_t>(value);
      if (part == 2) identity.groups.push_back(static_cast<gid_t>(value));
    }
    ++part;
  }
  if (part < 2 || part > 3) Fail("--as " + text + ": not UID:GID[:GID,...]");
  return identity;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int Main(int argc, char** argv) {
  std::string instance, environment_file, identity_text;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--instance" || arg == "--environment-file" || arg == "--as") && i + 1 < argc) {
      std::string& into = arg == "--instance"           ? instance
                          : arg == "--environment-file" ? environment_file
                                                        : identity_text;
      into = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    Fail(
        "usage: freshet-unit-sandbox [--instance NAME] [--environment-file FILE] "
        "[--as UID:GID[:GID,...]] UNIT SYSCALL_GROUPS");
  }

  ServiceSettings settings;
  std::string error;
  if (!ReadServiceSettings(ReadWhole(files[0]), &settings, &error)) Fail(files[0] + ": " + error);
  SyscallFilter filter;
  if (!ResolveSyscallFilter(settings, ParseSyscallGroups(ReadWhole(files[1])), &filter, &error)) {
    Fail(files[0] + ": " + error);
  }
  std::vector<sock_filter> program;
  if (!settings.system_call_filter.empty()) {
    program = CompileSyscallFilter(filter);
    if (program.empty()) {
      std::cout << "SKIP: the sandbox knows no system call filter for this architecture\n";
      return kUnsupported;
    }
  }

  // The environment the commands get: this process's, and the unit's
  // environment file over it.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  if (!environment_file.empty()) {
    for (const auto& [name, value] : ParseEnvironmentFile(ReadWhole(environment_file))) {
      env[name] = value;
    }
  }
  std::vector<ExecCommand> commands;
  for (const std::vector<std::string>* lines : {&settings.exec_start_pre, &settings.exec_start}) {
    for (const std::string& line : *lines) {
      ExecCommand command;
      if (!ParseExecLine(line, instance, env, &command, &error)) Fail(files[0] + ": " + error);
      commands.push_back(command);
    }
  }
  if (settings.exec_start.empty()) Fail(files[0] + ": no ExecStart= line");
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp = Pointers(env_strings);

  // As systemd sets a service up: capabilities and identity, umask, then
  // no new privileges and the filter.
  if (settings.capability_bounding_set && settings.capability_bounding_set->empty()) {
    for (int cap = 0; cap < kMostCapabilities; ++cap) {
      if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EPERM) break;
    }
  }
  if (!identity_text.empty()) {
    Identity identity = ParseIdentity(identity_text);
    if (setgroups(identity.groups.size(), identity.groups.data()) != 0 ||
        setgid(identity.gid) != 0 || setuid(identity.uid) != 0) {
      Fail("cannot take the identity " + identity_text + ": " + std::strerror(errno));
    }
  }
  if (settings.umask) umask(*settings.umask);
  if (settings.no_new_privileges && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    Fail(std::string("cannot set no new privileges: ") + std::strerror(errno));
  }
  if (!program.empty() && !InstallSyscallFilter(program)) {
    Fail(std::string("cannot install the system call filter: ") + std::strerror(errno));
  }

  for (size_t i = 0; i < commands.size(); ++i) {
    std::vector<char*> command_argv = Pointers(commands[i].argv);
    if (i + 1 == commands.size()) {
      execve(command_argv[0], command_argv.data(), envp.data());
      Fail("cannot start " + commands[i].argv[0] + ": " + std::strerror(errno));
    }
    pid_t pid = fork();
    if (pid < 0) Fail(std::string("cannot fork: ") + std::strerror(errno));
    if (pid == 0) {
      execve(command_argv[0], command_argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && !commands[i].ignore_failure) {
      std::cerr << "freshet-unit-sandbox: " << commands[i].argv[0] << " failed\n";
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return kSetupFailed;
}

}  // namespace
}  // namespace freshet

int main(int argc, char** argv) {
  return freshet::Main(argc, argv);
}
