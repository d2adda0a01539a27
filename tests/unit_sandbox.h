// What a systemd service unit does to the programs it starts, re-created
// without systemd: the tests run the real binary the way a unit runs it
// when no service manager is at hand (systemd is not process 1 on a build
// machine). It reads the unit's own lines: the system call filter (the
// groups resolved from what `systemd-analyze syscall-filter` lists, the
// filter built as seccomp BPF by hand), the umask, no new privileges, the
// capability bounding set, and the commands with their variables expanded.
#ifndef FRESHET_TESTS_UNIT_SANDBOX_H_
#define FRESHET_TESTS_UNIT_SANDBOX_H_

#include <linux/filter.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace freshet {

// The [Service] settings of a unit that the sandbox acts on, each as
// written (after line continuations are joined).
struct ServiceSettings {
  std::vector<std::string> system_call_filter;  // in order; "" resets
  std::string system_call_error_number;
  std::string system_call_architectures;
  std::optional<std::string> capability_bounding_set;
  bool no_new_privileges = false;
  std::optional<mode_t> umask;
  std::vector<std::string> environment_files;
  std::vector<std::string> exec_start_pre;
  std::vector<std::string> exec_start;
};

// Reads a unit file's text; false (and why) when it cannot be read.
bool ReadServiceSettings(std::string_view unit_text, ServiceSettings* settings, std::string* error);

// systemd's system call groups, from what `systemd-analyze syscall-filter`
// prints: "@name" starts a group, each indented line under it names a call
// or another group, "#" lines are comments.
using SyscallGroups = std::map<std::string, std::vector<std::string>>;
SyscallGroups ParseSyscallGroups(std::string_view listing);

// What happens to a call, as the seccomp return value: allowed, failed with
// an errno, or the process killed.
using SeccompAction = uint32_t;
SeccompAction AllowAction();
SeccompAction ErrnoAction(int error_number);
SeccompAction KillAction();

// The filter that SystemCallFilter= lines make, by system call name.
struct SyscallFilter {
  bool allow_list = false;  // else a deny list
  // Allow list: the allowed calls. Deny list: the refused calls, each with
  // its action.
  std::map<std::string, SeccompAction> listed;
  SeccompAction refused = 0;  // what a call not allowed (or listed to deny) gets
  bool native_only = false;
};

// Merges the SystemCallFilter= values as systemd does. The first value
// decides the kind of list: an allow list (which starts with @default, as
// systemd adds it) or, with "~", a deny list. Each later value adds its
// calls to the list when it is of the same kind and takes them out when it
// is not; "" starts over. Deny entries may carry ":ERRNO". error_number is
// SystemCallErrorNumber= (empty: the process is killed). Calls that the
// groups name but this machine lacks are kept by name and never matched.
bool ResolveSyscallFilter(const ServiceSettings& settings, const SyscallGroups& groups,
                          SyscallFilter* filter, std::string* error);

// The system call numbers of this machine's native ABI, by name.
const std::map<std::string, int>& NativeSyscallNumbers();

// The BPF program of a filter; empty when this architecture is not known to
// the sandbox.
std::vector<sock_filter> CompileSyscallFilter(const SyscallFilter& filter);

// Installs a BPF program as the process's seccomp filter (no new privileges
// are set first, as seccomp requires); false and errno on failure.
bool InstallSyscallFilter(const std::vector<sock_filter>& program);

// Reads an EnvironmentFile= as systemd does: NAME=VALUE lines, "#" and ";"
// comments, single quotes taken literally, double quotes and bare text with
// backslash escapes.
std::map<std::string, std::string> ParseEnvironmentFile(std::string_view text);

// One Exec*= line split into its words as systemd splits it: the prefixes
// ("-" ignores a failure, "@", "+", "!", ":" are dropped here) taken off,
// quotes removed, "%i" replaced by the instance and "%%" by "%", then
// "${NAME}" replaced within a word, "$NAME" as a whole word split at blanks
// (and dropped when unset), "$$" a "$".
struct ExecCommand {
  bool ignore_failure = false;
  std::vector<std::string> argv;
};
bool ParseExecLine(std::string_view line, const std::string& instance,
                   const std::map<std::string, std::string>& env, ExecCommand* command,
                   std::string* error);

}  // namespace freshet

#endif  // FRESHET_TESTS_UNIT_SANDBOX_H_
